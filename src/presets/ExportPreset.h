#pragma once

#include "platform/foundation/Decimal.h"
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
    Q_PROPERTY(bool tiffCompressionLZW READ tiffCompressionLZW WRITE setTiffCompressionLZW NOTIFY
            tiffCompressionLZWChanged)
    Q_PROPERTY(bool constrainImageSize READ constrainImageSize WRITE setConstrainImageSize NOTIFY
            constrainImageSizeChanged)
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

    OptString name() const { return m_name; }
    void setName(const OptString& v);
    QStringList filenameTokens() const { return m_filenameTokens; }
    void setFilenameTokens(const QStringList& v);
    OptString fileBaseNameCase() const { return m_fileBaseNameCase; }
    void setFileBaseNameCase(const OptString& v);
    OptString fileExtensionCase() const { return m_fileExtensionCase; }
    void setFileExtensionCase(const OptString& v);
    OptString imageFormat() const { return m_imageFormat; }
    void setImageFormat(const OptString& v);
    OptString alternativeImageFormat() const { return m_alternativeImageFormat; }
    void setAlternativeImageFormat(const OptString& v);
    Number jpegQuality() const { return m_jpegQuality; }
    void setJpegQuality(const Number& v);
    bool tiffCompressionLZW() const { return m_tiffCompressionLZW; }
    void setTiffCompressionLZW(bool v);
    bool constrainImageSize() const { return m_constrainImageSize; }
    void setConstrainImageSize(bool v);
    OptString constrainType() const { return m_constrainType; }
    void setConstrainType(const OptString& v);
    Number dimension1() const { return m_dimension1; }
    void setDimension1(const Number& v);
    Number dimension2() const { return m_dimension2; }
    void setDimension2(const Number& v);
    OptString dimensionUnit() const { return m_dimensionUnit; }
    void setDimensionUnit(const OptString& v);
    Number imageResolution() const { return m_imageResolution; }
    void setImageResolution(const Number& v);
    OptString imageResolutionUnit() const { return m_imageResolutionUnit; }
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

    OptString m_name;
    QStringList m_filenameTokens;
    OptString m_fileBaseNameCase;
    OptString m_fileExtensionCase;
    OptString m_imageFormat;
    OptString m_alternativeImageFormat;
    Number m_jpegQuality;
    bool m_tiffCompressionLZW = false;
    bool m_constrainImageSize = false;
    OptString m_constrainType;
    Number m_dimension1;
    Number m_dimension2;
    OptString m_dimensionUnit;
    Number m_imageResolution;
    OptString m_imageResolutionUnit;
    bool m_isSizeConfigurationValid = false;
    bool m_kvoEnabled = false;
};
