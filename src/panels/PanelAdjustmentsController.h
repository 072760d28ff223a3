#pragma once

#include "panels/AdjustmentCategories.h"
#include "panels/ClickableImageDelegate.h"
#include "panels/ClickableLabelDelegate.h"
#include "panels/SidePanelBase.h"

#include <QList>
#include <QPointer>
#include <array>
#include <map>

class ClickableImage;
class ClickableLabel;
class QAbstractButton;
class QComboBox;
class QWidget;
class TriStateCheckBox;

// The side panel of the automatic adjustments, acting on every photo of the
// browser selection (batch rule): for each of six categories a popup that shows
// whether the photos leave it to the analysis (with their compensation), hold the
// original look, have custom values or differ, and switches it to Auto or
// Original; step buttons for the compensation (or a manual group's main value);
// the skin-colour preservation; four predefined configurations; and a link that
// zooms the preview to actual pixels. Every change is one named undo step.
class PanelAdjustmentsController : public SidePanelBase,
                                   public ClickableLabelDelegate,
                                   public ClickableImageDelegate {
    Q_OBJECT
    Q_PROPERTY(bool enableAdjustmentControls READ enableAdjustmentControls WRITE setEnableAdjustmentControls
            NOTIFY enableAdjustmentControlsChanged)

public:
    explicit PanelAdjustmentsController(QObject* parent = nullptr);
    ~PanelAdjustmentsController() override;

    // Whether the panel's controls are enabled: off during an action and without
    // a selection.
    bool enableAdjustmentControls() const { return m_enableAdjustmentControls; }
    void setEnableAdjustmentControls(bool enable);

    // The controls, for the window and for tests.
    QComboBox* popup(AdjustmentCategories::Category category) const { return m_popups[category]; }
    TriStateCheckBox* checkBoxPreserveSkinColorsSaturation() const { return m_checkBoxPreserveSkinColors; }
    // The step button with the tag (±1 to ±4, 5, 6), else null.
    QAbstractButton* stepButton(int tag) const;
    // The predefined-configuration button with the tag 0 to 3, else null.
    QAbstractButton* configurationButton(int tag) const;
    ClickableLabel* clickableTextFieldZoom100() const { return m_clickableTextFieldZoom100; }
    ClickableImage* clickableImageViewZoom100() const { return m_clickableImageViewZoom100; }

    // The object whose "zoomFactor" the zoom link sets to 1.0: the given one, else
    // the main window's preview controller.
    void setPreview(QObject* preview) { m_preview = preview; }
    QObject* preview() const;

    // Also lets go of the selected photos' versions.
    void sidePanelDidDisappear(SidePanel* panel) override;

    // The popups, check box and enabled state from the selected photos.
    void refresh() override;

    // The actions of the controls: the popup's item at the index was chosen; a step
    // button's tag; the check box was clicked (its new state read); a configuration's tag.
    void adjustmentPopupClicked(QComboBox* sender, int index);
    void adjustmentButtonClicked(int tag);
    void preserveSkinColorsCheckboxClicked();
    void setPredefinedConfiguration(int tag);

    void textFieldClicked(ClickableLabel* field, bool doubleClick) override;
    void imageViewClicked(ClickableImage* view, bool doubleClick) override;

signals:
    void enableAdjustmentControlsChanged();

protected:
    void observeModel() override;

private:
    void buildView();
    void scheduleRefresh();
    void followSelectedPhotos();
    void refreshPopup(QComboBox* popup, int state, const QString& autoItemTitle);
    // Adds amount to the integer property key of the photo's processing preset
    // through its setter (which clamps it and makes the group manual); true when
    // the value changed.
    static bool incrementValueForKey(const char* key, int amount, ImageObject& photo);

    std::array<QComboBox*, AdjustmentCategories::CategoryCount> m_popups {};
    TriStateCheckBox* m_checkBoxPreserveSkinColors = nullptr;
    std::map<int, QAbstractButton*> m_stepButtons;
    std::array<QAbstractButton*, 4> m_configurationButtons {};
    ClickableLabel* m_clickableTextFieldZoom100 = nullptr;
    ClickableImage* m_clickableImageViewZoom100 = nullptr;
    QList<QWidget*> m_controls;
    QPointer<QObject> m_preview;
    QList<QMetaObject::Connection> m_photoConnections;
    bool m_refreshScheduled = false;
    bool m_enableAdjustmentControls = false;
};
