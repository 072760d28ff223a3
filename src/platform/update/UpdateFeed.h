#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

// The application's own update feed: a small JSON object naming the newest
// version and the page it is downloaded from, for example
//   {"version": "1.2.0", "downloadPage": "https://orvane.example/glimmora/download"}
struct UpdateFeed {
    QString version;
    QUrl downloadPage;

    // The feed read from data; absent when it is no JSON object or has no
    // version of dotted numbers. A download page that is not https is dropped.
    static std::optional<UpdateFeed> parse(const QByteArray& data);

    // Compares dotted version numbers part by part ("1.10" is after "1.9"); a
    // missing part counts as 0. Negative, 0 or positive like strcmp.
    static int compareVersions(const QString& a, const QString& b);
};
