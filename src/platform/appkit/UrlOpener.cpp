/*
 * Turns away invalid addresses, then hands the rest to the opener in one process-wide pointer, or
 * to the desktop while that pointer is null.
 */
#include "platform/appkit/UrlOpener.h"

#include <QDesktopServices>

namespace {

class DesktopUrlOpener : public UrlOpener {
public:
    bool openUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

// Not owned: an opener destroyed while still installed would leave this dangling.
UrlOpener* g_installed = nullptr;

} // namespace

bool UrlOpener::open(const QUrl& url)
{
    if (!url.isValid())
        return false;
    if (g_installed)
        return g_installed->openUrl(url);
    static DesktopUrlOpener desktop;
    return desktop.openUrl(url);
}

UrlOpener* UrlOpener::install(UrlOpener* opener)
{
    UrlOpener* previous = g_installed;
    g_installed = opener;
    return previous;
}
