#pragma once

#include "dialogs/ExportPresetSelection.h"
#include "presets/ExportPreset.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSlider;
class QSpinBox;
class QToolButton;
class TokenField;

// The editor of one export preset: format and quality, the size constraint,
// the resolution and the file-name tokens. Its controls read and write the
// selection it is given; it decides which controls show, what the second
// dimension is called and what the dimension help says. With no or several
// selected presets it leaves what it shows as it was. GUI thread only.
class ExportPresetView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool replaceOriginalFilesMode READ replaceOriginalFilesMode WRITE setReplaceOriginalFilesMode)
    Q_PROPERTY(bool hideJPEGQuality READ hideJPEGQuality NOTIFY guiUpdated)
    Q_PROPERTY(bool hideTiffCompression READ hideTiffCompression NOTIFY guiUpdated)
    Q_PROPERTY(bool hideAlternativeFormat READ hideAlternativeFormat NOTIFY guiUpdated)
    Q_PROPERTY(bool hideResizingOptions READ hideResizingOptions NOTIFY guiUpdated)
    Q_PROPERTY(bool hideDimension1Field READ hideDimension1Field NOTIFY guiUpdated)
    Q_PROPERTY(bool hideDimension1Label READ hideDimension1Label NOTIFY guiUpdated)
    Q_PROPERTY(bool hideSwapDimensionsButton READ hideSwapDimensionsButton NOTIFY guiUpdated)
    Q_PROPERTY(bool hideClearDimensionsButton READ hideClearDimensionsButton NOTIFY guiUpdated)
    Q_PROPERTY(bool hideDimensionUnitPopUp READ hideDimensionUnitPopUp NOTIFY guiUpdated)
    Q_PROPERTY(bool hideMegapixelsUnitLabel READ hideMegapixelsUnitLabel NOTIFY guiUpdated)
    Q_PROPERTY(bool hideResolutionField READ hideResolutionField NOTIFY guiUpdated)
    Q_PROPERTY(QString dimension2Label READ dimension2Label NOTIFY guiUpdated)

public:
    // The range of the JPEG quality control and of the resolution field.
    static constexpr int kMinimumJpegQuality = 1;
    static constexpr int kMaximumJpegQuality = 100;
    static constexpr int kMinimumResolution = 1;
    static constexpr int kMaximumResolution = 99999;

    // controller is not owned and must outlive the editor.
    explicit ExportPresetView(ExportPresetSelection* controller, QWidget* parent = nullptr);

    ExportPresetSelection* exportPresetController() const { return m_controller; }

    // While on, the edited preset keeps the originals' names and formats: each
    // set to true gives it the tokens ["filename"] and the format "Original".
    // Turning it on remembers the tokens and format it had, turning it off
    // gives them back.
    bool replaceOriginalFilesMode() const { return m_replaceOriginalFilesMode; }
    void setReplaceOriginalFilesMode(bool on);
    // In the mode: a copy of the edited preset with the remembered tokens and
    // format, what the user's preset is to be kept as; null outside it.
    ExportPresetPtr presetWithRememberedValues() const;

    // Recomputes the hide flags, dimension2Label and the dimension tooltip
    // from the one selected preset.
    void updateGUI();

    bool hideJPEGQuality() const { return m_hideJPEGQuality; }
    bool hideTiffCompression() const { return m_hideTiffCompression; }
    bool hideAlternativeFormat() const { return m_hideAlternativeFormat; }
    bool hideResizingOptions() const { return m_hideResizingOptions; }
    bool hideDimension1Field() const { return m_hideDimension1Field; }
    bool hideDimension1Label() const { return m_hideDimension1Label; }
    bool hideSwapDimensionsButton() const { return m_hideSwapDimensionsButton; }
    bool hideClearDimensionsButton() const { return m_hideClearDimensionsButton; }
    bool hideDimensionUnitPopUp() const { return m_hideDimensionUnitPopUp; }
    bool hideMegapixelsUnitLabel() const { return m_hideMegapixelsUnitLabel; }
    bool hideResolutionField() const { return m_hideResolutionField; }
    QString dimension2Label() const { return m_dimension2Label; }

    // Inserts the token: into the token field at its caret (replacing its
    // selection) while it is being edited, else at the end of the preset's list.
    void insertToken(const QString& token);
    void swapDimensions();
    // Empties both dimensions and puts the cursor into the first shown field.
    void clearDimensions();

    // The style a file-name token is drawn in: a chip for the name of an item of
    // the token menu, plain text for anything else.
    bool isMenuToken(const QString& text) const;

    // The dimension tooltip of a constraint type; absent for types it does not cover.
    static std::optional<QString> dimensionsToolTip(const QString& constrainType);

    TokenField* filenameTokenField() const { return m_filenameTokenField; }
    QToolButton* insertFilenameTokenPopup() const { return m_insertFilenameTokenPopup; }
    QMenu* insertFilenameTokenMenu() const { return m_tokenMenu; }
    QLineEdit* dimension1TextField() const { return m_dimension1TextField; }
    QLineEdit* dimension2TextField() const { return m_dimension2TextField; }
    QToolButton* helpButtonResizeTypes() const { return m_helpButtonResizeTypes; }
    QToolButton* helpButtonDimensions() const { return m_helpButtonDimensions; }
    QToolButton* helpButtonResolution() const { return m_helpButtonResolution; }
    QComboBox* imageFormatPopUp() const { return m_imageFormat; }
    QComboBox* alternativeFormatPopUp() const { return m_alternativeFormat; }
    QComboBox* constrainTypePopUp() const { return m_constrainType; }
    QComboBox* dimensionUnitPopUp() const { return m_dimensionUnit; }
    QCheckBox* constrainImageSizeCheckBox() const { return m_constrainImageSize; }
    QSpinBox* jpegQualitySpinBox() const { return m_jpegQualitySpin; }
    QLineEdit* resolutionField() const { return m_resolution; }

signals:
    // After every updateGUI.
    void guiUpdated();

private slots:
    void presetValueChanged();

private:
    struct Remembered {
        QStringList filenameTokens;
        ExportPreset::OptString imageFormat;
    };

    void buildControls();
    void buildTokenMenu();
    ExportPresetPtr singlePreset() const;
    ExportPresetPtr firstPreset() const;
    void selectionChanged();
    void watch(const QList<ExportPresetPtr>& presets);
    // Writes to every selected preset.
    void write(const std::function<void(ExportPreset&)>& change);
    // Shows the first selected preset's values, announcing nothing.
    void loadControls();
    void applyFlags();
    void applyReplaceRule();

    QPointer<ExportPresetSelection> m_controller;
    QList<QPointer<ExportPreset>> m_watched;
    bool m_replaceOriginalFilesMode = false;
    std::optional<Remembered> m_remembered;

    bool m_hideJPEGQuality = false;
    bool m_hideTiffCompression = false;
    bool m_hideAlternativeFormat = false;
    bool m_hideResizingOptions = false;
    bool m_hideDimension1Field = false;
    bool m_hideDimension1Label = false;
    bool m_hideSwapDimensionsButton = false;
    bool m_hideClearDimensionsButton = false;
    bool m_hideDimensionUnitPopUp = false;
    bool m_hideMegapixelsUnitLabel = false;
    bool m_hideResolutionField = false;
    QString m_dimension2Label;

    TokenField* m_filenameTokenField = nullptr;
    QToolButton* m_insertFilenameTokenPopup = nullptr;
    QMenu* m_tokenMenu = nullptr;
    QComboBox* m_baseNameCase = nullptr;
    QComboBox* m_extensionCase = nullptr;
    QComboBox* m_imageFormat = nullptr;
    QLabel* m_alternativeFormatLabel = nullptr;
    QComboBox* m_alternativeFormat = nullptr;
    QLabel* m_jpegQualityLabel = nullptr;
    QSlider* m_jpegQualitySlider = nullptr;
    QSpinBox* m_jpegQualitySpin = nullptr;
    QCheckBox* m_tiffCompression = nullptr;
    QCheckBox* m_constrainImageSize = nullptr;
    QComboBox* m_constrainType = nullptr;
    QToolButton* m_helpButtonResizeTypes = nullptr;
    QWidget* m_sizeGroup = nullptr;
    QLabel* m_dimension1Label = nullptr;
    QLineEdit* m_dimension1TextField = nullptr;
    QLabel* m_dimension2LabelWidget = nullptr;
    QLineEdit* m_dimension2TextField = nullptr;
    QComboBox* m_dimensionUnit = nullptr;
    QLabel* m_megapixelsUnitLabel = nullptr;
    QToolButton* m_swapDimensions = nullptr;
    QToolButton* m_clearDimensions = nullptr;
    QToolButton* m_helpButtonDimensions = nullptr;
    QWidget* m_resolutionRow = nullptr;
    QLineEdit* m_resolution = nullptr;
    QComboBox* m_resolutionUnit = nullptr;
    QToolButton* m_helpButtonResolution = nullptr;
};
