// The values ImageMetadata computes from its dictionary for display and for file
// names: readable exposure and GPS texts and the plausible ISO speed, and the GPS
// texts read back from what a user typed over them.
#include "documents/ImageMetadata.h"
#include "platform/imageio/ImagePropertyKeys.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace IP = ImageProperty;
using Place = ImageMetadata::Place;

// Formats with four decimals and then trims, so that 0.005 goes from "0.0050" to "0.005" and 2
// goes from "2.0000" through "2." to "2". A time that rounds to nothing at four places, such as
// 0.00001, comes out as a plain zero.
std::optional<QString> ImageMetadata::exifExposureTimeStr() const
{
    const auto t = exifExposureTime();
    if (!t) {
        return std::nullopt;
    }
    // Decimal style with at most four fraction digits, in the user's locale.
    const QLocale locale;
    QString s = locale.toString(*t, 'f', 4);
    const QString point = locale.decimalPoint();
    // Zeros are cut only when there is a decimal point, so that the trailing zeros of a whole
    // number could never be lost.
    if (s.contains(point)) {
        while (s.endsWith(locale.zeroDigit())) {
            // Chops by the digit's own length, because in some scripts a zero takes two UTF-16
            // units.
            s.chop(locale.zeroDigit().size());
        }
        if (s.endsWith(point)) {
            s.chop(point.size());
        }
    }
    // A tiny negative value rounds to "-0.0000", which the trimming leaves as "-0"; the sign is
    // dropped here.
    if (s == QStringLiteral("-") + locale.zeroDigit()) {
        s = locale.zeroDigit();
    }
    return s;
}

qint32 ImageMetadata::exifISOSpeedIfReasonable() const
{
    const auto iso = exifISOSpeed();
    // Both limits are inclusive. The range is tested before the cast, so the narrowing cannot
    // overflow, and 0 stands for both a missing and an implausible speed.
    return iso && *iso >= 50 && *iso <= 25600 ? static_cast<qint32>(*iso) : 0;
}

std::optional<QString> ImageMetadata::exifExposureProgramStr() const
{
    const auto p = exifExposureProgram();
    if (!p) {
        return std::nullopt;
    }
    // Indexed directly by the EXIF code, so the order of the names matters and the upper bound
    // below must follow the length of the table.
    static const char* const names[] = { "undefined", "manual", "normal program", "aperture priority",
        "shutter priority", "creative program", "action program", "portrait mode", "landscape mode" };
    return QString::fromLatin1(*p >= 0 && *p <= 8 ? names[*p] : "unknown");
}

std::optional<QString> ImageMetadata::exifMeteringModeStr() const
{
    const auto m = exifMeteringMode();
    if (!m) {
        return std::nullopt;
    }
    // The codes are those of EXIF, which leaves a gap between 6 and 255; 0 and any unlisted code
    // end up as "unknown".
    switch (*m) {
    case 1:
        return QStringLiteral("average");
    case 2:
        return QStringLiteral("center-weighted average");
    case 3:
        return QStringLiteral("spot");
    case 4:
        return QStringLiteral("multi-spot");
    case 5:
        return QStringLiteral("pattern");
    case 6:
        return QStringLiteral("partial");
    case 255:
        return QStringLiteral("other");
    default:
        return QStringLiteral("unknown");
    }
}

std::optional<QString> ImageMetadata::latitudeOrLongitudeStringValueFromNumber(
    std::optional<double> number, const std::optional<QString>& reference)
{
    // NaN and infinity are refused here because converting them to int below would be undefined.
    if (!number || !std::isfinite(*number)) {
        return std::nullopt;
    }
    const double n = *number;
    // Splits by truncation, passing each remainder on to the next unit: 48.8584 gives 48 degrees,
    // 0.8584 * 60 = 51.504 gives 51 minutes, and 0.504 * 60 gives 30.240 seconds.
    const int degrees = static_cast<int>(n);
    const double minutesFull = (n - degrees) * 60.0;
    const int minutes = static_cast<int>(minutesFull);
    const double seconds = (minutesFull - minutes) * 60.0;
    QString text = QString::asprintf("%d\u00B0 %d' %.3f\"", degrees, minutes, seconds);
    if (reference) {
        text += QLatin1Char(' ') + *reference;
    }
    return text;
}

std::optional<QString> ImageMetadata::gpsLatitudeFull() const
{
    return latitudeOrLongitudeStringValueFromNumber(gpsLatitude(), gpsLatitudeRef());
}

std::optional<QString> ImageMetadata::gpsLongitudeFull() const
{
    return latitudeOrLongitudeStringValueFromNumber(gpsLongitude(), gpsLongitudeRef());
}

std::optional<QString> ImageMetadata::gpsAltitudeString() const
{
    const auto altitude = gpsAltitude();
    if (!altitude) {
        return std::nullopt;
    }
    // The metres are printed as stored, and the phrase comes from the separate sea-level flag: 100
    // above the sea reads "100.00 m (328.08 ft) above sea level".
    return QString::asprintf("%.2f m (%.2f ft) ", *altitude, *altitude * 3.2808)
        + (gpsLowerThanSeaLevel() ? QStringLiteral("below sea level") : QStringLiteral("above sea level"));
}

std::optional<QString> ImageMetadata::gpsImageDirection() const
{
    const auto direction = number(Place::Gps, IP::Gps::ImgDirection);
    if (!direction) {
        return std::nullopt;
    }
    QString shown = QString::asprintf("%.3f", *direction);
    if (const auto ref = text(Place::Gps, IP::Gps::ImgDirectionRef)) {
        // Any reference other than "T" is shown as magnetic; without a reference the number stands
        // alone. setGpsImageDirection looks for these exact phrases, so the wording must change in
        // both places.
        shown += *ref == QLatin1String("T") ? QStringLiteral(" (true north direction)")
                                            : QStringLiteral(" (magnetic north direction)");
    }
    return shown;
}

std::optional<QString> ImageMetadata::gpsTimeStamp() const
{
    const auto stamp = text(Place::Gps, IP::Gps::TimeStamp);
    return stamp ? std::optional(*stamp + QStringLiteral(" (UTC)")) : std::nullopt;
}

void ImageMetadata::setGpsImageDirection(const std::optional<QString>& v)
{
    std::optional<double> direction;
    std::optional<QString> reference;
    if (v) {
        // Accepts leading blanks, a sign and forms such as "12.5" or ".5", and ignores what
        // follows the number. The decimal mark is a point whatever the user's locale, as in the
        // text gpsImageDirection makes.
        static const QRegularExpression leadingNumber(QStringLiteral("^\\s*([-+]?[0-9]*\\.?[0-9]+)"));
        const QRegularExpressionMatch match = leadingNumber.match(*v);
        bool ok = false;
        const double d = match.hasMatch() ? match.captured(1).toDouble(&ok) : 0.0;
        if (ok) {
            direction = d;
            if (v->contains(QStringLiteral("(true north direction)"))) {
                reference = QStringLiteral("T");
            } else if (v->contains(QStringLiteral("(magnetic north direction)"))) {
                reference = QStringLiteral("M");
            }
        }
    }
    // Number and reference are written together, so a number typed without a phrase does not keep
    // the former reference. Text with no leading number passes both on as absent, just as no text
    // does.
    storeNumber(Place::Gps, IP::Gps::ImgDirection, direction);
    storeText(Place::Gps, IP::Gps::ImgDirectionRef, reference);
    emit gpsImageDirectionChanged();
}

void ImageMetadata::setGpsTimeStamp(const std::optional<QString>& v)
{
    std::optional<QString> stamp = v;
    if (stamp && stamp->endsWith(QStringLiteral(" (UTC)"))) {
        // Six is the length of " (UTC)", the suffix gpsTimeStamp adds: "12:30:00 (UTC)" is stored
        // as "12:30:00". Text with another ending is stored as typed.
        stamp->chop(6);
    }
    storeText(Place::Gps, IP::Gps::TimeStamp, stamp);
    emit gpsTimeStampChanged();
}
