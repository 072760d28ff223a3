// Conversions between exiv2's values and the variants of a property dictionary.
#include "platform/imageio/ImagePropertyValues.h"

#include <QStringDecoder>
#include <climits>
#include <cmath>
#include <lcms2.h>
#include <numeric>

using ImagePropertyTables::Kind;
using ImagePropertyTables::XmpKind;

namespace ImagePropertyValues {

namespace {

// The casts cut off any fraction of the hour and minute and are undefined for values outside int,
// so exifValue checks all three with fitsInt first. Whole seconds give 10:20:07; otherwise the
// width of five keeps the leading zero, so 7.5 seconds gives 10:20:07.50.
QString gpsTimeText(double h, double m, double s)
{
    const int hi = static_cast<int>(h), mi = static_cast<int>(m);
    if (s == std::floor(s)) {
        return QString::asprintf("%02d:%02d:%02d", hi, mi, static_cast<int>(s));
    }
    return QString::asprintf("%02d:%02d:%05.2f", hi, mi, s);
}

} // namespace

QString textFromBytes(std::string bytes)
{
    // Exif texts usually end in one or more NUL bytes, which would otherwise become characters of
    // the QString.
    while (!bytes.empty() && bytes.back() == '\0') {
        bytes.pop_back();
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder works lazily and runs when its result is converted to a QString. The explicit
    // type is therefore needed: with auto, hasError below would be asked before anything was
    // decoded.
    QString text = decoder(QByteArray::fromStdString(bytes));
    if (decoder.hasError()) {
        // An invalid UTF-8 sequence, such as 0xE9 followed by an ASCII letter, makes the whole
        // text count as Latin-1, where every byte has a character.
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    return text;
}

bool fitsInt(double v)
{
    // Both limits are exact as doubles, and NaN fails the comparisons, so it gives false.
    return v >= double(INT_MIN) && v <= double(INT_MAX);
}

// Takes "28/10" as well as "2.8", both giving 2.8. The result in out counts only when true is
// returned, since a failed plain number may already have overwritten it.
bool parseRational(const std::string& text, double& out)
{
    const QString s = QString::fromStdString(text).trimmed();
    const qsizetype slash = s.indexOf(QLatin1Char('/'));
    bool ok = false;
    if (slash < 0) {
        out = s.toDouble(&ok);
        return ok;
    }
    bool okDen = false;
    const double num = s.left(slash).toDouble(&ok);
    const double den = s.mid(slash + 1).toDouble(&okDen);
    // A zero denominator, as in the 0/0 some cameras write for an unknown value, is a failure and
    // not an infinity.
    if (!ok || !okDen || den == 0) {
        return false;
    }
    out = num / den;
    return true;
}

std::string rationalText(double v)
{
    if (!std::isfinite(v)) {
        return "0/1";
    }
    // Staying below 2.0e9 keeps the numerator within 32 bits. Zero also leaves here, which
    // protects the division by a below.
    if (v == std::floor(v) && std::fabs(v) < 2.0e9) {
        return std::to_string(static_cast<long long>(v)) + "/1";
    }
    const double a = std::fabs(v);
    if (a < 1.0) {
        const double inv = 1.0 / a;
        // Keeps exposure times in their usual form: 0.008 has the inverse 125 and gives 1/125. The
        // tolerance is relative, so 0.3333, with the inverse 3.0003, falls through and becomes
        // 3333/10000.
        if (inv < 2.0e9 && std::fabs(inv - std::round(inv)) < 1e-6 * inv) {
            return std::string(v < 0 ? "-1/" : "1/")
                + std::to_string(static_cast<long long>(std::round(inv)));
        }
    }
    long long den = 1000000;
    // Gives up decimals until the numerator fits: 12345.5 would need 12345500000 over a million,
    // so the denominator drops to 100000 and the fraction reduces to 24691/2.
    while (den > 1 && a * static_cast<double>(den) > 2.0e9) {
        den /= 10;
    }
    long long num = std::llround(v * static_cast<double>(den));
    // The sign stays on the numerator. A value too small for the denominator rounds to 0, and the
    // gcd is then the denominator itself, giving 0/1.
    const long long g = std::gcd(num < 0 ? -num : num, den);
    if (g > 1) {
        num /= g;
        den /= g;
    }
    return std::to_string(num) + "/" + std::to_string(den);
}

std::optional<QString> variantText(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        return std::nullopt;
    }
    if (v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList) {
        const QVariantList list = v.toList();
        if (list.isEmpty()) {
            return std::nullopt;
        }
        // Only the first item counts: if it is null the result is empty, even when later items
        // hold text. An empty string, by contrast, is returned as a value, so callers test for it
        // themselves.
        return variantText(list.first());
    }
    if (v.canConvert<QString>()) {
        return v.toString();
    }
    return std::nullopt;
}

std::optional<double> variantNumber(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        return std::nullopt;
    }
    if (v.typeId() == QMetaType::QVariantList) {
        const QVariantList list = v.toList();
        return list.isEmpty() ? std::nullopt : variantNumber(list.first());
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    // Infinity and NaN are refused here, so callers can do arithmetic on the result without
    // checking again.
    if (!ok || !std::isfinite(d)) {
        return std::nullopt;
    }
    return d;
}

// A single value becomes a list of one, and null or empty items are skipped while order and
// duplicates stay.
QStringList variantTextList(const QVariant& v)
{
    QStringList out;
    if (v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList) {
        for (const QVariant& item : v.toList()) {
            if (auto t = variantText(item); t && !t->isEmpty()) {
                out << *t;
            }
        }
    } else if (auto t = variantText(v); t && !t->isEmpty()) {
        out << *t;
    }
    return out;
}

// An invalid variant stands for a tag without a usable value, be it empty, malformed or too short.
QVariant exifValue(const Exiv2::Exifdatum& d, Kind kind)
{
    const long count = d.count();
    if (count <= 0) {
        return {};
    }
    // Declared ahead of the switch because a case label may not jump past an initialised variable
    // in the same scope.
    double parts[3] = { 0, 0, 0 };
    switch (kind) {
    case Kind::Text:
        return textFromBytes(d.toString());
    case Kind::Integer:
        return static_cast<qint64>(d.toLong(0));
    case Kind::Real: {
        double v = 0;
        // Going through the text keeps numerator and denominator in double precision, where
        // exiv2's toFloat would give a float.
        return parseRational(d.toString(0), v) ? QVariant(v) : QVariant();
    }
    case Kind::IntegerList: {
        QVariantList list;
        for (long i = 0; i < count; ++i) {
            list << static_cast<qint64>(d.toLong(i));
        }
        return list;
    }
    case Kind::Coordinate:
    case Kind::Time:
        if (count < 3) {
            return {};
        }
        for (int i = 0; i < 3; ++i) {
            if (!parseRational(d.toString(i), parts[i])) {
                return {};
            }
        }
        if (kind == Kind::Coordinate) {
            // 48/1 51/1 2988/100 gives 48 + 0.85 + 0.0083, about 48.8583. The hemisphere is not
            // part of it; that is in the reference letter's own tag.
            return parts[0] + parts[1] / 60.0 + parts[2] / 3600.0;
        }
        if (!fitsInt(parts[0]) || !fitsInt(parts[1]) || !fitsInt(parts[2])) {
            return {};
        }
        return gpsTimeText(parts[0], parts[1], parts[2]);
    case Kind::Comment: {
        const auto* comment = dynamic_cast<const Exiv2::CommentValue*>(&d.value());
        // For a real comment value, comment() leaves out the charset prefix that toString() would
        // include. The fallback covers a tag stored with another type, and a comment of blanks
        // alone counts as none.
        const QString text = textFromBytes(comment ? comment->comment() : d.toString()).trimmed();
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    }
    return {};
}

// The reverse of exifValue: gives the text that exiv2 parses for the tag, or nothing when the
// variant does not suit the kind.
std::optional<std::string> exifValueText(const QVariant& v, Kind kind)
{
    switch (kind) {
    case Kind::Text: {
        auto t = variantText(v);
        if (!t || t->isEmpty()) {
            return std::nullopt;
        }
        return t->toStdString();
    }
    case Kind::Integer: {
        auto n = variantNumber(v);
        return n ? std::optional(std::to_string(static_cast<long long>(*n))) : std::nullopt;
    }
    case Kind::Real: {
        // A value beyond every integer has no rational form: the tag is left out.
        auto n = variantNumber(v);
        return n && std::fabs(*n) < 9.2e18 ? std::optional(rationalText(*n)) : std::nullopt;
    }
    case Kind::IntegerList: {
        // A lone number is treated as a list of one. A list of 100 and 200 gives "100 200", and
        // items that are not numbers are skipped.
        const QVariantList list = v.typeId() == QMetaType::QVariantList ? v.toList() : QVariantList { v };
        std::string out;
        for (const QVariant& item : list) {
            if (auto n = variantNumber(item)) {
                out += (out.empty() ? "" : " ") + std::to_string(static_cast<long long>(*n));
            }
        }
        return out.empty() ? std::nullopt : std::optional(out);
    }
    case Kind::Coordinate: {
        auto n = variantNumber(v);
        if (!n) {
            return std::nullopt;
        }
        const double a = std::fabs(*n);
        const long long deg = static_cast<long long>(a);
        const double minutes = (a - static_cast<double>(deg)) * 60.0;
        const long long min = static_cast<long long>(minutes);
        // 48.8583 splits into 48 degrees and 51.498 minutes; the remaining 0.498 minutes are 29880
        // thousandths of a second, so the text is 48/1 51/1 29880/1000.
        const long long milliSeconds = std::llround((minutes - static_cast<double>(min)) * 60.0 * 1000.0);
        return std::to_string(deg) + "/1 " + std::to_string(min) + "/1 " + std::to_string(milliSeconds)
            + "/1000";
    }
    case Kind::Time: {
        auto t = variantText(v);
        if (!t) {
            return std::nullopt;
        }
        const QStringList parts = t->trimmed().split(QLatin1Char(':'));
        if (parts.size() != 3) {
            return std::nullopt;
        }
        bool okH = false, okM = false, okS = false;
        const int h = parts[0].toInt(&okH);
        const int m = parts[1].toInt(&okM);
        const double s = parts[2].toDouble(&okS);
        if (!okH || !okM || !okS || h < 0 || m < 0 || s < 0) {
            return std::nullopt;
        }
        // Hundredths match the two decimals gpsTimeText prints: 10:20:30.5 gives 10/1 20/1
        // 3050/100.
        return std::to_string(h) + "/1 " + std::to_string(m) + "/1 " + std::to_string(std::llround(s * 100))
            + "/100";
    }
    case Kind::Comment: {
        auto t = variantText(v);
        if (!t || t->isEmpty()) {
            return std::nullopt;
        }
        bool ascii = true;
        for (QChar c : *t) {
            ascii = ascii && c.unicode() < 128;
        }
        // Exiv2 takes the character code from this prefix, so one character beyond ASCII switches
        // the whole comment to Unicode.
        return std::string(ascii ? "charset=Ascii " : "charset=Unicode ") + t->toStdString();
    }
    }
    return std::nullopt;
}

// The order must be the one the bytes were saved in, or multi-byte numbers come out swapped:
// 0x0102 would read as 0x0201.
std::unique_ptr<Exiv2::Value> rebuiltValue(const QVariantMap& tag, Exiv2::ByteOrder order)
{
    const QByteArray bytes = tag.value(QStringLiteral("data")).toByteArray();
    // Calling release() moves ownership into the unique_ptr whichever smart pointer type exiv2's
    // create returns.
    std::unique_ptr<Exiv2::Value> value(
        Exiv2::Value::create(static_cast<Exiv2::TypeId>(tag.value(QStringLiteral("type")).toInt()))
            .release());
    value->read(
        reinterpret_cast<const Exiv2::byte*>(bytes.constData()), static_cast<long>(bytes.size()), order);
    return value;
}

QString xmpText(const Exiv2::Xmpdatum& d, XmpKind kind)
{
    if (kind == XmpKind::LangAlt) {
        if (const auto* alt = dynamic_cast<const Exiv2::LangAltValue*>(&d.value())) {
            auto it = alt->value_.find("x-default");
            if (it == alt->value_.end()) {
                // Without a default text the first language in the map serves; a map with no
                // entries gives an empty string.
                it = alt->value_.begin();
            }
            return it == alt->value_.end() ? QString() : QString::fromStdString(it->second);
        }
    }
    if (d.count() > 1) {
        // For an array, toString() without an index would join all items with commas, so just the
        // first is taken.
        return QString::fromStdString(d.toString(0));
    }
    return QString::fromStdString(d.toString());
}

QByteArray xmpPacket(const Exiv2::XmpData& data)
{
    if (data.empty()) {
        return {};
    }
    std::string packet;
    if (Exiv2::XmpParser::encode(
            packet, data, Exiv2::XmpParser::omitPacketWrapper | Exiv2::XmpParser::useCompactFormat)
        != 0) {
        // A failed encoding looks the same to the caller as having no properties: both give an
        // empty array.
        return {};
    }
    return QByteArray::fromStdString(packet);
}

QString iccProfileName(const Exiv2::DataBuf& profile)
{
    if (profile.pData_ == nullptr || profile.size_ <= 0) {
        return {};
    }
    cmsHPROFILE handle = cmsOpenProfileFromMem(profile.pData_, static_cast<cmsUInt32Number>(profile.size_));
    if (handle == nullptr) {
        return {};
    }
    char name[512] = { 0 };
    // English is a preference; lcms falls back to another translation if the profile has none. A
    // result of 0 means there is no description.
    const cmsUInt32Number length
        = cmsGetProfileInfoASCII(handle, cmsInfoDescription, "en", "US", name, sizeof(name));
    // The name is already in the local buffer, so the handle can be closed before the result is
    // built, and no return lies between opening and closing a valid handle.
    cmsCloseProfile(handle);
    return length > 0 ? QString::fromLatin1(name).trimmed() : QString();
}

} // namespace ImagePropertyValues
