/*
 * Answers every question about token names from one static table of groups. sequenceTokens takes
 * the first group and infoTokens joins the others, so the sequence group must stay first and the
 * table must not be empty.
 */
#include "documents/FilenameTokens.h"

QStringList FilenameTokens::sequenceTokens()
{
    return groups().first().tokens;
}

QStringList FilenameTokens::infoTokens()
{
    QStringList tokens;
    // Starts at 1 to leave out the sequence group.
    for (qsizetype i = 1; i < groups().size(); ++i)
        tokens << groups().at(i).tokens;
    return tokens;
}

const QList<FilenameTokens::Group>& FilenameTokens::groups()
{
    // Built once at the first call and kept until the program ends, so the returned reference
    // stays valid. A name added to a group here is at once known to all the other methods.
    static const QList<Group> list = {
        { QStringLiteral("Sequence"), { "sequence #", "sequence ##", "sequence ###", "sequence ####" } },
        { QStringLiteral("File"), { "filename", "file extension" } },
        { QStringLiteral("Date and time"),
            { "date (full)", "date (long)", "date (medium)", "date (short)", "date (YYYY-MM-DD)",
                "date (DD.MM.YYYY)", "date (MM/DD/YYYY)", "time (long)", "time (medium)", "time (short)",
                "time (hh:mm)", "time (hh:mm:ss)", "subsecond time" } },
        { QStringLiteral("Camera and exposure"),
            { "exposure time", "F-number", "ISO speed", "exposure program", "focal length",
                "focal length 35mm", "flash", "exposure bias", "metering mode", "camera make", "camera model",
                "camera serial #", "lens", "lens ID", "image number" } },
        { QStringLiteral("Image"),
            { "dimensions", "width", "height", "DPI width", "DPI height", "bit depth", "color model",
                "ICC profile", "EXIF user comment", "software" } },
        { QStringLiteral("Description"),
            { "copyright", "headline", "title", "caption", "sublocation", "country", "state", "city",
                "writer/editor" } },
        { QStringLiteral("Creator"),
            { "creator", "creator title", "creator e-mail", "creator website", "creator phone",
                "creator country", "creator state", "creator city", "creator postal code",
                "creator address" } },
    };
    return list;
}

bool FilenameTokens::isKnownToken(const QString& text)
{
    // The comparison is exact and case-sensitive: "filename" is known, "Filename" and " filename"
    // are not.
    for (const Group& group : groups())
        if (group.tokens.contains(text))
            return true;
    return false;
}
