/*
 * Parsing accepts a feed only if its version has the dotted form, and the comparison then reads
 * such versions as numbers, part by part.
 */
#include "platform/update/UpdateFeed.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

std::optional<UpdateFeed> UpdateFeed::parse(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // One to four parts of at most nine digits, so each fits easily in 64 bits. A missing version,
    // or one given as a JSON number, reads as an empty string and is refused.
    static const QRegularExpression dotted(QStringLiteral("^\\d{1,9}(\\.\\d{1,9}){0,3}$"));
    const QString version = object.value(QStringLiteral("version")).toString();
    if (!dotted.match(version).hasMatch())
        return std::nullopt;
    UpdateFeed feed;
    feed.version = version;
    const QUrl page(object.value(QStringLiteral("downloadPage")).toString(), QUrl::StrictMode);
    if (page.isValid() && page.scheme() == QLatin1String("https") && !page.host().isEmpty())
        feed.downloadPage = page;
    return feed;
}

int UpdateFeed::compareVersions(const QString& a, const QString& b)
{
    const QStringList pa = a.split(u'.');
    const QStringList pb = b.split(u'.');
    for (qsizetype i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        // "1.2" against "1.2.1" compares 0 with 1 in the third part and gives -1, while "2" equals
        // "2.0". Text that is no number also reads as 0.
        const qint64 x = i < pa.size() ? pa[i].toLongLong() : 0;
        const qint64 y = i < pb.size() ? pb[i].toLongLong() : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}
