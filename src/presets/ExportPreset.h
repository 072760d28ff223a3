#pragma once

#include "platform/foundation/Decimal.h"
#include "presets/ExportPresetValues.h"
#include "presets/PresetFieldTable.h"
#include "presets/XMLPreset.h"

#include <QString>
#include <QStringList>
#include <optional>

class ExportPreset;
using ExportPresetPtr = std::shared_ptr<ExportPreset>;

// One named export configuration: how exported files are named, in which
// format and quality they are written, whether and how their size is
// constrained, and at which resolution. It watches its own size settings: a
// change of the constraint type picks a fitting unit, and every size change
// recomputes isSizeConfigurationValid.
class ExportPreset : public XMLPreset {
    Q_OBJECT
    Q_PROPERTY(std::optional<QString> name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(
        QStringList filenameTokens READ filenameTokens WRITE setFilenameTokens NOTIFY filenameTokensChanged)
    Q_PROPERTY(std::optional<QString> fileBaseNameCase READ fileBaseNameCase WRITE setFileBaseNameCase NOTIFY
            fileBaseNameCaseChanged)
    Q_PROPERTY(std::optional<QString> fileExtensionCase READ fileExtensionCase WRITE setFileExtensionCase
            NOTIFY fileExtensionCaseChanged)
    Q_PROPERTY(
        std::optional<QString> imageFormat READ imageFormat WRITE setImageFormat NOTIFY imageFormatChanged)
    Q_PROPERTY(std::optional<QString> alternativeImageFormat READ alternativeImageFormat WRITE
            setAlternativeImageFormat NOTIFY alternativeImageFormatChanged)
    Q_PROPERTY(Number jpegQuality READ jpegQuality WRITE setJpegQuality NOTIFY jpegQualityChanged)
    Q_PROPERTY(bool tiffCompressionLZW READ tiffCompressionLZW WRITE setTiffCompressionLZW NOTIFY
            tiffCompressionLZWChanged)
    Q_PROPERTY(bool constrainImageSize READ constrainImageSize WRITE setConstrainImageSize NOTIFY
            constrainImageSizeChanged)
    Q_PROPERTY(std::optional<QString> constrainType READ constrainType WRITE setConstrainType NOTIFY
            constrainTypeChanged)
    Q_PROPERTY(Number dimension1 READ dimension1 WRITE setDimension1 NOTIFY dimension1Changed)
    Q_PROPERTY(Number dimension2 READ dimension2 WRITE setDimension2 NOTIFY dimension2Changed)
    Q_PROPERTY(std::optional<QString> dimensionUnit READ dimensionUnit WRITE setDimensionUnit NOTIFY
            dimensionUnitChanged)
    Q_PROPERTY(
        Number imageResolution READ imageResolution WRITE setImageResolution NOTIFY imageResolutionChanged)
    Q_PROPERTY(std::optional<QString> imageResolutionUnit READ imageResolutionUnit WRITE
            setImageResolutionUnit NOTIFY imageResolutionUnitChanged)
    Q_PROPERTY(
        bool isSizeConfigurationValid READ isSizeConfigurationValid NOTIFY isSizeConfigurationValidChanged)

public:
    using OptString = std::optional<QString>;

    explicit ExportPreset(QObject* parent = nullptr);
    ~ExportPreset() override;

    // A new preset with the receiver's values (same class, own identity).
    ExportPresetPtr copy() const;
    // Copies every value through the setters; the receiver keeps its identity.
    void copyFrom(const ExportPreset& other);

    // Every value of the class with its element name, default and group ("naming",
    // "format", "size"). Nothing is clamped.
    static const PresetFieldTable& fieldTable();
    // The values as a plain record, and every value set from one through the
    // setters (each announced when it changes, the size follow-ups run).
    const ExportPresetValues& values() const { return m_values; }
    void setValues(const ExportPresetValues& values);

    OptString name() const { return m_values.name; }
    void setName(const OptString& v);
    QStringList filenameTokens() const { return m_values.filenameTokens; }
    void setFilenameTokens(const QStringList& v);
    OptString fileBaseNameCase() const { return m_values.fileBaseNameCase; }
    void setFileBaseNameCase(const OptString& v);
    OptString fileExtensionCase() const { return m_values.fileExtensionCase; }
    void setFileExtensionCase(const OptString& v);
    OptString imageFormat() const { return m_values.imageFormat; }
    void setImageFormat(const OptString& v);
    OptString alternativeImageFormat() const { return m_values.alternativeImageFormat; }
    void setAlternativeImageFormat(const OptString& v);
    Number jpegQuality() const { return m_values.jpegQuality; }
    void setJpegQuality(const Number& v);
    bool tiffCompressionLZW() const { return m_values.tiffCompressionLZW; }
    void setTiffCompressionLZW(bool v);
    bool constrainImageSize() const { return m_values.constrainImageSize; }
    void setConstrainImageSize(bool v);
    OptString constrainType() const { return m_values.constrainType; }
    void setConstrainType(const OptString& v);
    Number dimension1() const { return m_values.dimension1; }
    void setDimension1(const Number& v);
    Number dimension2() const { return m_values.dimension2; }
    void setDimension2(const Number& v);
    OptString dimensionUnit() const { return m_values.dimensionUnit; }
    void setDimensionUnit(const OptString& v);
    Number imageResolution() const { return m_values.imageResolution; }
    void setImageResolution(const Number& v);
    OptString imageResolutionUnit() const { return m_values.imageResolutionUnit; }
    void setImageResolutionUnit(const OptString& v);

    static QStringList supportedFileFormats();
    static QStringList supportedFileFormatsWithoutOriginal();
    // The units that fit the current constraint type, in their fixed order.
    QStringList supportedDimensionUnits() const;
    bool isSizeConfigurationValid() const { return m_isSizeConfigurationValid; }

    // imageFormat, or alternativeImageFormat when imageFormat is "Original".
    OptString effectiveImageFormat() const;

    void refreshIsSizeConfigurationValidStatus();
    bool isDimensionValueValid(const Number& value) const;
    bool isResolutionConfigValid() const;
    static bool isNonzeroValueDefined(const Number& value);
    static bool isIntegerValueDefined(const Number& value);
    // The file-size limit in bytes; 0 without a value.
    quint64 maximumFileSizeInBytes() const;

    // The file type (a MIME type) of an extension or format name; absent for unsupported ones.
    static OptString utiForFileExtension(const OptString& extension);
    static bool isUtiSupported(const OptString& uti);
    // The type written for an original at the given path.
    OptString imageFormatUTI(const OptString& originalPath) const;
    // The extensions allowed for the written type, preferred first; absent for an unknown format.
    std::optional<QStringList> filenameExtensions(const OptString& originalPath) const;

    static float fileVersion() { return 1.0f; }
    static constexpr const char* kRootElement = "exportPresets";
    static std::optional<PresetsTree> readPresetsFromFile(const QString& path, int* returnCode);
    static bool writePresets(const PresetsTree& presets, const QString& path);
    static XMLPresetPtr createPresetFromXMLElement(XMLParser::Element* element);
    void appendPresetToXML(QString& xml, unsigned indentLevel) const override;

signals:
    void nameChanged();
    void filenameTokensChanged();
    void fileBaseNameCaseChanged();
    void fileExtensionCaseChanged();
    void imageFormatChanged();
    void alternativeImageFormatChanged();
    void jpegQualityChanged();
    void tiffCompressionLZWChanged();
    void constrainImageSizeChanged();
    void constrainTypeChanged();
    void dimension1Changed();
    void dimension2Changed();
    void dimensionUnitChanged();
    void imageResolutionChanged();
    void imageResolutionUnitChanged();
    void supportedDimensionUnitsChanged();
    void isSizeConfigurationValidChanged();

private:
    // Follow-ups of a size setting, active from the end of construction on.
    void sizeKeyChanged(bool constrainTypeKey);

    template <class T> void setField(T ExportPresetValues::*member, const T& value);

    ExportPresetValues m_values;
    bool m_isSizeConfigurationValid = false;
    bool m_kvoEnabled = false;
};
