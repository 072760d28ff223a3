/*
 * Keeps one photo's settings live and moves them in and out in two forms: a plain SettingsValues
 * record and an XML settings file. Copying between two ImageSettings goes through the record,
 * values() on the source and setValues() on the target, so the copy shares no preset object with
 * its source. Crop changes pass through the setters, which store and signal. Whether a crop or
 * straightening is in force depends on the rectangle, the angle and the processing preset's ratio
 * together.
 */
#include "presets/ImageSettings.h"

#include "platform/foundation/AppIdentity.h"
#include "platform/foundation/AtomicFile.h"
#include "presets/MetadataPreset.h"
#include "presets/ProcessingPreset.h"

// The processing preset is installed first, because resetCropStraighten() and
// copyCropSettingsFrom() rely on one being there.
ImageSettings::ImageSettings(QObject* parent)
    : UserPreset(parent)
{
    setProcessingPreset(std::make_shared<ProcessingPreset>());
    resetCropStraighten();
}

ImageSettings::~ImageSettings() = default;

UserPresetPtr ImageSettings::copy() const
{
    return copySettings();
}

ImageSettingsPtr ImageSettings::copySettings() const
{
    auto settings = std::make_shared<ImageSettings>();
    settings->copyDataFrom(*this);
    return settings;
}

void ImageSettings::copyDataFrom(const ImageSettings& source)
{
    if (&source != this)
        setValues(source.values());
}

SettingsValues ImageSettings::values() const
{
    SettingsValues v;
    v.name = name();
    if (const ProcessingPreset* p = processingPreset().get())
        v.processing = p->values();
    v.definesEffects = definesEffects();
    v.effects = effectValues();
    if (const MetadataPreset* m = metadataPreset().get())
        v.metadata = m->values();
    v.cropRect = m_cropRect;
    v.straightenAngle = m_straightenAngle;
    return v;
}

// Existing processing and metadata presets are updated in place rather than replaced, so pointers
// and signal connections to them stay valid.
void ImageSettings::setValues(const SettingsValues& v)
{
    setName(v.name);
    if (!processingPreset())
        setProcessingPreset(std::make_shared<ProcessingPreset>());
    if (v.processing)
        processingPreset()->setValues(*v.processing);
    else
        processingPreset()->setAllProcessingToUndefined();
    setDefinesEffects(v.definesEffects);
    setEffectValues(v.effects);
    // Metadata is optional, unlike processing: an absent record removes the preset.
    if (!v.metadata) {
        setMetadataPreset(nullptr);
    } else if (metadataPreset()) {
        metadataPreset()->setValues(*v.metadata);
    } else {
        auto metadata = std::make_shared<MetadataPreset>();
        metadata->setValues(*v.metadata);
        setMetadataPreset(metadata);
    }
    setCropRect(v.cropRect);
    setStraightenAngle(v.straightenAngle);
}

// A source without a processing preset gives an absent ratio but still passes on its rectangle and
// angle.
void ImageSettings::copyCropSettingsFrom(const ImageSettings* source)
{
    const std::optional<QString> ratio
        = source && source->processingPreset() ? source->processingPreset()->cropAspectRatio() : std::nullopt;
    processingPreset()->setCropAspectRatio(ratio);
    setCropRect(source ? source->m_cropRect : QRectF());
    setStraightenAngle(source ? source->m_straightenAngle : Number(Decimal(0)));
}

void ImageSettings::processingPresetReplaced()
{
    // The former preset may live on elsewhere; without this, its ratio changes would still be
    // announced here.
    QObject::disconnect(m_ratioConnection);
    if (ProcessingPreset* p = processingPreset().get())
        m_ratioConnection = connect(p, &ProcessingPreset::cropAspectRatioChanged, this,
            &ImageSettings::requiresCropStraightenChanged);
    // Sent for a null preset too, since the ratio that counts may have changed along with the
    // object.
    emit requiresCropStraightenChanged();
}

void ImageSettings::setCropRect(const QRectF& rect)
{
    // Compared member by member, because the == of QRectF is approximate and would swallow tiny
    // changes.
    const bool differs = rect.x() != m_cropRect.x() || rect.y() != m_cropRect.y()
        || rect.width() != m_cropRect.width() || rect.height() != m_cropRect.height();
    if (differs) {
        m_cropRect = rect;
        emit requiresCropStraightenChanged();
    }
    emit cropRectChanged();
}

// An absent angle counts as 0. A value outside the range leaves the stored angle alone, yet
// straightenAngleChanged still goes out: with 10 stored, setting 60 keeps 10 and lets observers
// read it back.
void ImageSettings::setStraightenAngle(const Number& angle)
{
    const Decimal value = angle.value_or(Decimal(0));
    const float f = float(value.toDouble());
    if (f >= -45.0f && f <= 45.0f
        && !(m_straightenAngle && m_straightenAngle->toDouble() == value.toDouble())) {
        m_straightenAngle = value;
        emit requiresCropStraightenChanged();
    }
    emit straightenAngleChanged();
}

void ImageSettings::resetCropRect()
{
    setCropRect(QRectF());
}

// The early return keeps a reset quiet when there is nothing to undo: no setter runs, so no signal
// is sent.
void ImageSettings::resetCropStraighten()
{
    if (!requiresCropStraighten())
        return;
    resetCropRect();
    processingPreset()->setCropAspectRatio(std::nullopt);
    setStraightenAngle(Decimal(0));
}

bool ImageSettings::cropRectIsDefined() const
{
    return SettingsValues::isCropRectDefined(m_cropRect);
}

bool ImageSettings::requiresCropStraighten() const
{
    const ProcessingPreset* p = processingPreset().get();
    return SettingsValues::requiresCropStraighten(
        p ? p->cropAspectRatio() : std::nullopt, m_straightenAngle, m_cropRect);
}

QString ImageSettings::xmlDescription() const
{
    QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<%1 application=\"%2\" fileVersion=\"%3\">\n")
                      .arg(QLatin1String(kRootElement), AppIdentity::applicationName(true, false),
                          QString::asprintf("%.1f", double(UserPreset::fileVersion())));
    // A missing crop and a zero angle are left out of the file.
    if (cropRectIsDefined())
        appendRect(m_cropRect, QStringLiteral("cropRect"), xml, 1);
    if (m_straightenAngle && m_straightenAngle->toDouble() != 0.0)
        appendObject(m_straightenAngle, "straightenAngle", xml, 1);
    appendPresetToXML(xml, 1);
    xml += QStringLiteral("</%1>\n").arg(QLatin1String(kRootElement));
    return xml;
}

bool ImageSettings::writeToFileAtPath(const QString& path) const
{
    return AtomicFile::write(path, xmlDescription().toUtf8()).ok;
}

// Both checks run before the first setter, which is what leaves the settings untouched on failure.
// An unusable preset element does not make the read fail.
bool ImageSettings::readFromFileAtPath(const QString& path)
{
    XMLParser parser;
    if (parseFile(path, &parser) != 1)
        return false;
    if (readHeaderWithParser(&parser, kRootElement, UserPreset::fileVersion()) != PresetsFileReadSuccess)
        return false;
    XMLParser::Element* root = parser.root();
    bool defined = false;
    const QRectF rect = readRectProperty("cropRect", root, &defined);
    if (defined)
        setCropRect(rect);
    setStraightenAngle(readNumberProperty("straightenAngle", root));
    // Only the user-preset part is copied from this element, so the crop values set above stay.
    if (XMLParser::Element* presetElement = root->findSubElement("preset")) {
        if (UserPresetPtr preset = UserPreset::createPresetFromXMLElement(presetElement))
            UserPreset::copyDataFrom(*preset);
    }
    return true;
}
