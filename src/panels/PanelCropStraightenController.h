#pragma once

#include "panels/ClickableImageDelegate.h"
#include "panels/ClickableLabelDelegate.h"
#include "panels/SidePanelBase.h"

#include <QString>
#include <QStringList>
#include <optional>

class ClickableImage;
class ClickableLabel;
class QComboBox;
class QDialog;
class QLineEdit;
class QPushButton;

// The crop and straighten side panel: chooses the focus photo's crop aspect
// ratio (fixed ones, the remembered custom ones and a sheet for a new custom
// ratio), resets crop and straighten, and resets the ratio or the angle alone
// by a double click on their labels. While shown, the preview is in crop mode.
class PanelCropStraightenController : public SidePanelBase,
                                      public ClickableLabelDelegate,
                                      public ClickableImageDelegate {
    Q_OBJECT

public:
    explicit PanelCropStraightenController(QObject* parent = nullptr);
    ~PanelCropStraightenController() override;

    void sidePanelDidAppear(SidePanel* panel) override;
    void sidePanelDidDisappear(SidePanel* panel) override;

    // The popup's item activated (by its title).
    void cropAspectRatioChanged(const QString& title);
    // The sheet's buttons: OK confirms, any other closes.
    Q_INVOKABLE void closeCropAspectRatioPanel(QObject* sender);
    Q_INVOKABLE void resetCropStraighten(QObject* sender);
    // Selects the item of the ratio or of its swapped form; false when none.
    bool selectCropAspectRatioIfPresent(const QString& ratio);
    // The eight fixed items, then the remembered ratios.
    void fillCropAspectRatioMenu();
    // Shows the ratio, remembering it first when it has no item and is a
    // ratio of two positive numbers; other strings show "Free".
    void setCropAspectRatio(const QString& ratio);
    void refreshCropAspectRatioFromImage();

    // The sheet's numbers (none while its field is empty), kept between uses.
    std::optional<double> cropAspectRatioWidth() const { return m_width; }
    std::optional<double> cropAspectRatioHeight() const { return m_height; }
    void setCropAspectRatioWidth(std::optional<double> value);
    void setCropAspectRatioHeight(std::optional<double> value);
    bool cropAspectRatioDefined() const { return m_defined; }

    void textFieldClicked(ClickableLabel* field, bool doubleClick) override;
    void imageViewClicked(ClickableImage* view, bool doubleClick) override;

    // "w x h" of two positive numbers, the numbers in their shortest form.
    static bool isCustomRatio(const QString& ratio);
    static QString ratioString(double width, double height);

    // The controls, for tests.
    QComboBox* cropAspectRatioPopup() const { return m_popup; }
    QDialog* cropAspectRatioPanel() const { return m_sheet; }
    QPushButton* sheetOkButton() const { return m_okButton; }
    QLineEdit* widthField() const { return m_widthField; }
    QLineEdit* heightField() const { return m_heightField; }
    ClickableLabel* closeLabel() const { return m_closeLabel; }
    ClickableImage* closeImage() const { return m_closeImage; }
    ClickableLabel* ratioLabel() const { return m_ratioLabel; }
    ClickableLabel* angleLabel() const { return m_angleLabel; }
    QPushButton* resetButton() const { return m_resetButton; }

protected:
    void observeModel() override;
    void refresh() override;

private:
    void setCropModeOnPreview(bool on);
    void followFocusRatio();
    void closePanel();
    void sheetFinished(int result);
    void updateCropAspectRatioPanelControls();
    static QStringList latestCustomCropAspects();

    QComboBox* m_popup = nullptr;
    ClickableLabel* m_ratioLabel = nullptr;
    ClickableLabel* m_angleLabel = nullptr;
    ClickableLabel* m_closeLabel = nullptr;
    ClickableImage* m_closeImage = nullptr;
    QPushButton* m_resetButton = nullptr;
    QDialog* m_sheet = nullptr;
    QLineEdit* m_widthField = nullptr;
    QLineEdit* m_heightField = nullptr;
    QPushButton* m_okButton = nullptr;
    std::optional<double> m_width;
    std::optional<double> m_height;
    bool m_defined = false;
    // The focus photo's ratio and preset signals, moved along with the focus.
    QList<QMetaObject::Connection> m_photoConnections;
};
