// The information tokens of exported file names, answered from the photo's
// metadata, its file and its final image.
#include "documents/ImageMetadata.h"
#include "documents/ImageObject.h"
#include "platform/foundation/Decimal.h"
#include "platform/foundation/FilePath.h"

#include <QDateTime>
#include <QLocale>
#include <functional>

namespace {

using Value = std::optional<QString>;

// Keeps an absent value absent, so a token without data ends as nullopt rather than as "0" or an
// empty text. The overload is picked by the optional type the metadata getter returns: double goes
// through Decimal here, qint64 through the overload below. A getter returning another type, such
// as optional<int>, would convert to both and not compile.
Value number(const std::optional<double>& v)
{
    return v ? Value(Decimal(*v).toString()) : std::nullopt;
}

// Whole numbers skip Decimal and print as plain base-ten digits, without group separators: 12800
// gives "12800".
Value number(const std::optional<qint64>& v)
{
    return v ? Value(QString::number(*v)) : std::nullopt;
}

// A locale date format without the weekday ("dddd, d MMMM yyyy" -> "d MMMM yyyy").
QString withoutWeekday(QString format)
{
    // The order matters: the patterns with a separator go before the bare "dddd". Were the bare
    // one first, "dddd, d MMMM yyyy" would become ", d MMMM yyyy", and trimming does not take a
    // comma away. ", dddd" serves locales that put the weekday last.
    for (const char* weekday : { "dddd, ", "dddd ", ", dddd", "dddd" })
        format.remove(QLatin1String(weekday));
    // Takes the space left when the bare pattern matched at an end: "d MMMM yyyy dddd" has become
    // "d MMMM yyyy " by now.
    return format.trimmed();
}

// The guard shared by the date and time tokens: the formatter runs only for a valid date, so the
// lambdas passed in need no check of their own. A photo without a valid original date gives
// nullopt.
Value dateText(const QDateTime& date, const std::function<QString(const QDateTime&)>& format)
{
    return date.isValid() ? Value(format(date)) : std::nullopt;
}

} // namespace

// Looks the token up by its exact, case-sensitive name and runs its getter on this photo. A
// nullopt result has two meanings: the token is unknown, or it is known but this photo has no
// value for it. Only tokenExists tells them apart, and a caller that does not care may pass null.
std::optional<QString> ImageObject::stringForInfoToken(const QString& token, bool* tokenExists) const
{
    using Getter = std::function<Value(const ImageObject&, const ImageMetadata*)>;
    // Pairs a token's name with the getter for its text. The metadata pointer handed to a getter
    // is null when the photo has none, so a new getter must test it before use; those that ignore
    // it answer from the ImageObject alone.
    struct Token {
        const char* name;
        Getter value;
    };
    // Built once, on the first call, and then shared by all photos. The lambdas therefore capture
    // nothing and get the photo as an argument. The first match ends the search, so a second entry
    // with the same name further down would never be reached.
    static const QList<Token> tokens = {
        { "copyright", [](auto&, auto* m) { return m ? m->iptcCopyright() : Value(); } },
        { "headline", [](auto&, auto* m) { return m ? m->iptcHeadline() : Value(); } },
        { "title", [](auto&, auto* m) { return m ? m->iptcTitle() : Value(); } },
        { "caption", [](auto&, auto* m) { return m ? m->iptcDescription() : Value(); } },
        { "sublocation", [](auto&, auto* m) { return m ? m->iptcSublocation() : Value(); } },
        { "country", [](auto&, auto* m) { return m ? m->iptcCountry() : Value(); } },
        { "state", [](auto&, auto* m) { return m ? m->iptcState() : Value(); } },
        { "city", [](auto&, auto* m) { return m ? m->iptcCity() : Value(); } },
        { "writer/editor", [](auto&, auto* m) { return m ? m->iptcDescriptionWriter() : Value(); } },
        { "creator", [](auto&, auto* m) { return m ? m->iptcCreator() : Value(); } },
        { "creator title", [](auto&, auto* m) { return m ? m->iptcCreatorTitle() : Value(); } },
        { "creator e-mail", [](auto&, auto* m) { return m ? m->iptcCreatorEmail() : Value(); } },
        { "creator website", [](auto&, auto* m) { return m ? m->iptcCreatorWebsite() : Value(); } },
        { "creator phone", [](auto&, auto* m) { return m ? m->iptcCreatorPhone() : Value(); } },
        { "creator country", [](auto&, auto* m) { return m ? m->iptcCreatorCountry() : Value(); } },
        { "creator state", [](auto&, auto* m) { return m ? m->iptcCreatorState() : Value(); } },
        { "creator city", [](auto&, auto* m) { return m ? m->iptcCreatorCity() : Value(); } },
        { "creator postal code", [](auto&, auto* m) { return m ? m->iptcCreatorPostalCode() : Value(); } },
        { "creator address", [](auto&, auto* m) { return m ? m->iptcCreatorAddress() : Value(); } },
        { "date (full)",
            [](auto&, auto* m) {
                // QLocale's long date, with the weekday where the locale's format has one. The
                // default locale is asked anew at each call, so a change of it shows in the next
                // text.
                return m
                    ? dateText(m->exifDateTimeOriginal(),
                        [](const QDateTime& d) { return QLocale().toString(d.date(), QLocale::LongFormat); })
                    : Value();
            } },
        { "date (long)",
            [](auto&, auto* m) {
                return m ? dateText(m->exifDateTimeOriginal(),
                           [](const QDateTime& d) {
                               // The long format minus its weekday: "dddd, MMMM d, yyyy" is cut to
                               // "MMMM d, yyyy", which gives "March 5, 2024".
                               return QLocale().toString(
                                   d.date(), withoutWeekday(QLocale().dateFormat(QLocale::LongFormat)));
                           })
                         : Value();
            } },
        { "date (medium)",
            [](auto&, auto* m) {
                return m ? dateText(m->exifDateTimeOriginal(),
                           [](const QDateTime& d) {
                               QString f = withoutWeekday(QLocale().dateFormat(QLocale::LongFormat));
                               // Shortens the full month name to its abbreviation: "MMMM d, yyyy"
                               // turns into "MMM d, yyyy", so March reads "Mar". A locale format
                               // without "MMMM" passes unchanged.
                               f.replace(QLatin1String("MMMM"), QLatin1String("MMM"));
                               return QLocale().toString(d.date(), f);
                           })
                         : Value();
            } },
        { "date (short)",
            [](auto&, auto* m) {
                return m
                    ? dateText(m->exifDateTimeOriginal(),
                        [](const QDateTime& d) { return QLocale().toString(d.date(), QLocale::ShortFormat); })
                    : Value();
            } },
        { "date (YYYY-MM-DD)",
            [](auto&, auto* m) {
                // The fixed patterns ignore the locale and pad with zeros: 5 March 2024 gives
                // "2024-03-05". Case counts here, as "MM" is the month and "mm" the minutes.
                return m ? dateText(m->exifDateTimeOriginal(),
                           [](const QDateTime& d) { return d.toString("yyyy-MM-dd"); })
                         : Value();
            } },
        { "date (DD.MM.YYYY)",
            [](auto&, auto* m) {
                return m ? dateText(m->exifDateTimeOriginal(),
                           [](const QDateTime& d) { return d.toString("dd.MM.yyyy"); })
                         : Value();
            } },
        { "date (MM/DD/YYYY)",
            [](auto&, auto* m) {
                return m ? dateText(m->exifDateTimeOriginal(),
                           [](const QDateTime& d) { return d.toString("MM/dd/yyyy"); })
                         : Value();
            } },
        { "time (long)",
            [](auto&, auto* m) {
                return m
                    ? dateText(m->exifDateTimeOriginal(),
                        [](const QDateTime& d) { return QLocale().toString(d.time(), QLocale::LongFormat); })
                    : Value();
            } },
        { "time (medium)",
            [](auto&, auto* m) {
                return m ? dateText(m->exifDateTimeOriginal(),
                           [](const QDateTime& d) {
                               QString f = QLocale().timeFormat(QLocale::LongFormat);
                               // Drops the time zone, which the long format writes as "t". The
                               // space before it goes first, so that "h:mm:ss AP t" becomes
                               // "h:mm:ss AP"; the second call takes what is left of a longer run
                               // such as "tttt".
                               f.remove(QLatin1String(" t")).remove(QLatin1Char('t'));
                               return QLocale().toString(d.time(), f.trimmed());
                           })
                         : Value();
            } },
        { "time (short)",
            [](auto&, auto* m) {
                return m
                    ? dateText(m->exifDateTimeOriginal(),
                        [](const QDateTime& d) { return QLocale().toString(d.time(), QLocale::ShortFormat); })
                    : Value();
            } },
        { "time (hh:mm)",
            [](auto&, auto* m) {
                // "HH" is the 24-hour clock whatever the locale: five past two in the afternoon
                // gives "14:05".
                return m ? dateText(
                           m->exifDateTimeOriginal(), [](const QDateTime& d) { return d.toString("HH:mm"); })
                         : Value();
            } },
        { "time (hh:mm:ss)",
            [](auto&, auto* m) {
                return m ? dateText(m->exifDateTimeOriginal(),
                           [](const QDateTime& d) { return d.toString("HH:mm:ss"); })
                         : Value();
            } },
        { "subsecond time", [](auto&, auto* m) { return m ? m->exifSubsecTimeOriginal() : Value(); } },
        { "exposure time", [](auto&, auto* m) { return m ? m->exifExposureTimeStr() : Value(); } },
        { "F-number", [](auto&, auto* m) { return m ? number(m->exifFNumber()) : Value(); } },
        { "ISO speed", [](auto&, auto* m) { return m ? number(m->exifISOSpeed()) : Value(); } },
        { "exposure program", [](auto&, auto* m) { return m ? m->exifExposureProgramStr() : Value(); } },
        { "focal length", [](auto&, auto* m) { return m ? number(m->exifFocalLength()) : Value(); } },
        { "focal length 35mm", [](auto&, auto* m) { return m ? number(m->exifFocalLength35()) : Value(); } },
        { "flash",
            [](auto&, auto* m) {
                // Has an answer even without metadata, where it reads "did not fire"; it never
                // returns nullopt.
                return Value(
                    m && m->exifFlash() == 1 ? QStringLiteral("did fire") : QStringLiteral("did not fire"));
            } },
        { "exposure bias",
            [](auto&, auto* m) {
                // Tested before the dereference below; an absent bias gives no value, while a bias
                // of zero does give one.
                if (!m || !m->exifExposureBias())
                    return Value();
                const double bias = *m->exifExposureBias();
                const QString text = Decimal(bias).toString();
                // Only a positive bias needs the sign added: "2" becomes "+2". Zero stays bare,
                // and a negative number brings its own minus.
                return Value(bias > 0 ? QStringLiteral("+") + text : text);
            } },
        { "metering mode", [](auto&, auto* m) { return m ? m->exifMeteringModeStr() : Value(); } },
        { "camera make", [](auto&, auto* m) { return m ? m->tiffCameraMake() : Value(); } },
        { "camera model", [](auto&, auto* m) { return m ? m->tiffCameraModel() : Value(); } },
        { "camera serial #", [](auto&, auto* m) { return m ? m->exifCameraSerialNumber() : Value(); } },
        { "lens", [](auto&, auto* m) { return m ? m->exifLens() : Value(); } },
        { "lens ID", [](auto&, auto* m) { return m ? number(m->exifLensID()) : Value(); } },
        { "image number", [](auto&, auto* m) { return m ? number(m->exifImageNumber()) : Value(); } },
        { "dimensions", [](const ImageObject& o, auto*) { return Value(o.imageSizeAsString(true)); } },
        { "width",
            [](const ImageObject& o, auto*) {
                // The size belongs to the final image, not to the metadata, so it works for a
                // photo that has none. The cast cuts any fraction off rather than rounding: 1999.6
                // would give "1999".
                return Value(QString::number(int(o.finalImageSize().width())));
            } },
        { "height",
            [](const ImageObject& o, auto*) {
                return Value(QString::number(int(o.finalImageSize().height())));
            } },
        { "DPI width", [](auto&, auto* m) { return m ? number(m->dpiWidth()) : Value(); } },
        { "DPI height", [](auto&, auto* m) { return m ? number(m->dpiHeight()) : Value(); } },
        { "bit depth", [](auto&, auto* m) { return m ? number(m->bitDepth()) : Value(); } },
        { "color model", [](auto&, auto* m) { return m ? m->colorModel() : Value(); } },
        { "ICC profile", [](auto&, auto* m) { return m ? m->iccProfileName() : Value(); } },
        { "filename", [](const ImageObject& o, auto*) { return Value(o.filename()); } },
        { "file extension",
            [](const ImageObject& o, auto*) { return Value(FilePath::pathExtension(o.path())); } },
        { "EXIF user comment", [](auto&, auto* m) { return m ? m->exifUserComment() : Value(); } },
        { "software", [](auto&, auto* m) { return m ? m->tiffSoftware() : Value(); } },
    };
    // The shared pointer is held until the return, which keeps the metadata alive while a getter
    // works with the raw pointer.
    const std::shared_ptr<ImageMetadata> metadata = this->metadata();
    for (const Token& t : tokens) {
        if (token == QLatin1String(t.name)) {
            // Set before the getter runs and whatever it returns, so a known token without a value
            // still reports true.
            if (tokenExists)
                *tokenExists = true;
            return t.value(*this, metadata.get());
        }
    }
    // Reached only when no name in the list matched.
    if (tokenExists)
        *tokenExists = false;
    return std::nullopt;
}
