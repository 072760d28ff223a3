#pragma once

#include "platform/imageio/ImagePropertyTables.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

#include <memory>
#include <optional>
#include <string>

// Conversions between exiv2's values and the variants of a property dictionary,
// shared by the property reader and writer. None of them throws.
namespace ImagePropertyValues {

// Text of a file's bytes: UTF-8 when it decodes, else Latin-1; trailing NULs dropped.
QString textFromBytes(std::string bytes);
// Whether v converts to int: a file may hold any number where a small one is expected.
bool fitsInt(double v);
// "a/b" or "a" in the C locale; false for a zero denominator or other text.
bool parseRational(const std::string& text, double& out);
// A rational close to v: exact for integers and unit fractions (1/250 s).
std::string rationalText(double v);

// A dictionary value as text or number (a list gives its first element); absent when it has none.
std::optional<QString> variantText(const QVariant& v);
std::optional<double> variantNumber(const QVariant& v);
// The non-empty texts of a value or of a list of values.
QStringList variantTextList(const QVariant& v);

// The dictionary value of an Exif tag read as the given kind; invalid when it has none.
QVariant exifValue(const Exiv2::Exifdatum& d, ImagePropertyTables::Kind kind);
// The text that exiv2 reads into a value of the tag's own type.
std::optional<std::string> exifValueText(const QVariant& v, ImagePropertyTables::Kind kind);

// An exiv2 value kept as its key, type and bytes, to be rebuilt unchanged (rebuiltValue).
template <typename Datum> QVariantMap otherTag(const Datum& d)
{
    QByteArray bytes(static_cast<qsizetype>(d.size()), '\0');
    if (!bytes.isEmpty()) {
        d.copy(reinterpret_cast<Exiv2::byte*>(bytes.data()), Exiv2::littleEndian);
    }
    return { { QStringLiteral("key"), QString::fromStdString(d.key()) },
        { QStringLiteral("type"), static_cast<int>(d.typeId()) }, { QStringLiteral("data"), bytes } };
}

std::unique_ptr<Exiv2::Value> rebuiltValue(const QVariantMap& tag, Exiv2::ByteOrder order);

// The text of an XMP property: the default language of an alternative, the first item of a list.
QString xmpText(const Exiv2::Xmpdatum& d, ImagePropertyTables::XmpKind kind);
// The compact XMP packet of the data without its wrapper; empty when there is none.
QByteArray xmpPacket(const Exiv2::XmpData& data);
// The description of an ICC profile, empty when it cannot be read.
QString iccProfileName(const Exiv2::DataBuf& profile);

} // namespace ImagePropertyValues
