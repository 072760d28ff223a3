#pragma once

#include "panels/ClickableImageDelegate.h"
#include "panels/ClickableLabelDelegate.h"
#include "panels/ControlsGroupViewDelegate.h"
#include "panels/SidePanelBase.h"
#include "views/ImageViewController.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <array>
#include <functional>

class ClickableImage;
class ClickableLabel;
class ControlsGroupView;
class HistogramView;
class IconPickupButton;
class ProcessingPreset;
class PropertyBinding;
class QScrollArea;
class QSlider;
class QSpinBox;
class SelectionProxy;

// The side panel of the manual adjustments of the focus photo (the photo in the
// preview): six collapsible groups (histogram, color, exposure, contrast,
// saturation, detail) stacked from the top in a scroll area, their collapsed
// states kept in the user defaults; a slider and a number field for every manual
// value, each user change one undo step of the focus photo (a slider drag one
// step); a double click on a value's label resets it; AUTO and RESET per group;
// the eyedropper that picks a gray point in the final preview; links that zoom
// the preview to actual pixels. While skin colours are not preserved, an edit of
// the saturation or the skin-colour saturation moves the other as well.
class PanelAdjustmentsManualController : public SidePanelBase,
                                         public ClickableLabelDelegate,
                                         public ClickableImageDelegate,
                                         public ControlsGroupViewDelegate,
                                         public GrayPointPickerTarget {
    Q_OBJECT

public:
    enum Group : int {
        GroupHistogram = 0,
        GroupColor,
        GroupExposure,
        GroupContrast,
        GroupSaturation,
        GroupDetail,
        GroupCount
    };
    // The user-defaults key of a group's collapsed state.
    static QString collapsedDefaultsKey(Group group);

    explicit PanelAdjustmentsManualController(QObject* parent = nullptr);
    ~PanelAdjustmentsManualController() override;

    // Hiding also ends gray-point picking and lets go of the photo's version.
    void sidePanelDidDisappear(SidePanel* panel) override;

    // The photo the panel edits: the focus photo while the panel is shown.
    ImageObjectPtr imageObject() const { return m_imageObject; }
    void setImageObject(const ImageObjectPtr& photo);

    // The preview whose zoom the links set and whose final view picks gray points:
    // the given one, else the main window's.
    void setPreviewsController(ImageViewController* controller) { m_previewsController = controller; }
    ImageViewController* previewsController() const;

    // The controls, for the window and for tests.
    QScrollArea* scrollArea() const { return m_scrollArea; }
    QWidget* groupsContainer() const { return m_container; }
    ControlsGroupView* groupView(Group group) const { return m_groups[group]; }
    HistogramView* histogramView() const { return m_histogramView; }
    // The slider and the number field of a value ("exposure"), else null.
    QSlider* slider(const char* key) const;
    QSpinBox* field(const char* key) const;
    // The clickable label with the title, else null.
    ClickableLabel* label(const QString& title) const;
    ClickableLabel* clickableTextFieldZoom100Details() const { return m_zoomTextDetails; }
    ClickableImage* clickableImageViewZoom100Details() const { return m_zoomImageDetails; }
    ClickableLabel* clickableTextFieldZoom100Clarity() const { return m_zoomTextClarity; }
    ClickableImage* clickableImageViewZoom100Clarity() const { return m_zoomImageClarity; }
    IconPickupButton* grayColorPickerButton() const { return m_grayColorPickerButton; }
    bool isChoosingGrayPoint() const { return m_isChoosingGrayPoint; }

    // Stacks the groups from the top, 10 points above each, and sizes the container.
    void repositionControlGroups();
    // Each group's AUTO and RESET enabled as the photo's settings allow; all off without a photo.
    void updateControlGroupsButtonsState();
    // The focus-photo update and its undo step; nothing without a photo.
    // The change (if any) is made under the photo's mutex after the settings of before were taken.
    void updateImageFromSettingsRefreshingAuto(bool refreshAuto, const QString& undoOperationName,
        const std::function<void(ProcessingPreset&)>& change = {});

    // Gray point: the eyedropper's click toggles picking.
    void grayColorPickerClicked();
    void setColorPickerMode(bool on) override;
    void grayPointPickerDidSelectImagePoint(QPointF point) override;

    void textFieldClicked(ClickableLabel* field, bool doubleClick) override;
    void imageViewClicked(ClickableImage* view, bool doubleClick) override;
    void controlsGroupDidChangeFrame(
        ControlsGroupView* group, const QRect& newFrame, const QRect& oldFrame) override;
    void controlsGroupDidReset(ControlsGroupView* group) override;
    void controlsGroupDidSetAuto(ControlsGroupView* group) override;
    void controlsGroupDidExpand(ControlsGroupView* group) override;
    void controlsGroupDidCollapse(ControlsGroupView* group) override;

protected:
    void observeModel() override;
    // Takes the current focus photo.
    void refresh() override;

private:
    struct Row {
        const char* key;
        QSlider* slider = nullptr;
        QSpinBox* field = nullptr;
        SelectionProxy* proxy = nullptr;
    };
    void buildView();
    QWidget* buildGroupControls(Group group);
    void addRow(QWidget* parent, class QGridLayout* grid, int row, const char* key, const char* leftTitle,
        const char* rightTitle);
    ClickableLabel* makeLabel(const QString& title, QWidget* parent);
    void loadCollapsedStates();
    void followPhotoVersion();
    void showHistogram();
    void zoomToActualPixels();
    // While skin colours are not preserved, the other of the two saturation values
    // takes the edited one (before the edit's update, so one history entry).
    void linkSaturation(const char* editedKey);
    int groupIndex(const ControlsGroupView* group) const;

    QScrollArea* m_scrollArea = nullptr;
    QWidget* m_container = nullptr;
    std::array<ControlsGroupView*, GroupCount> m_groups {};
    HistogramView* m_histogramView = nullptr;
    QList<Row> m_rows;
    QList<ClickableLabel*> m_labels;
    QList<PropertyBinding*> m_bindings;
    ClickableLabel* m_zoomTextDetails = nullptr;
    ClickableImage* m_zoomImageDetails = nullptr;
    ClickableLabel* m_zoomTextClarity = nullptr;
    ClickableImage* m_zoomImageClarity = nullptr;
    IconPickupButton* m_grayColorPickerButton = nullptr;
    QPointer<ImageViewController> m_previewsController;
    ImageObjectPtr m_imageObject;
    QList<QMetaObject::Connection> m_photoConnections;
    bool m_isChoosingGrayPoint = false;
    bool m_loading = false;
};
