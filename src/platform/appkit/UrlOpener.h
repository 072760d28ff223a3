#pragma once

#include <QUrl>

// Opens web pages and mail addresses with the desktop's default programs.
// The application asks the desktop; tests install an opener of their own
// that records the addresses.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual bool openUrl(const QUrl& url) = 0;

    // Opens through the installed opener. GUI thread only.
    static bool open(const QUrl& url);
    // Installs an opener (not owned) and returns the one it replaces;
    // nullptr goes back to the desktop.
    static UrlOpener* install(UrlOpener* opener);
};
