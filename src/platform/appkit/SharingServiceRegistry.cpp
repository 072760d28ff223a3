/*
 * Finds applications and the mail program that can take photos, and starts them with the chosen
 * files. Desktop entries become services holding a title, an icon and the desktop ID, which is
 * later used to launch them. The share list is built from mail and JPEG-opening entries, minus the
 * titles of installed photo managers. Callers reach the registry through shared(), which prefers
 * an installed replacement.
 */
#include "platform/appkit/SharingServiceRegistry.h"

#include "platform/appkit/DesktopEntryLauncher.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

SharingServiceRegistry* g_installed = nullptr;

SharingService serviceForEntry(const DesktopEntry& entry)
{
    SharingService service;
    service.kind = SharingService::Kind::DesktopEntry;
    service.title = entry.name;
    service.desktopId = entry.id;
    // An icon starting with a slash is loaded as a file; other values are looked up in the icon
    // theme.
    if (!entry.icon.isEmpty())
        service.icon = entry.icon.startsWith(u'/') ? QIcon(entry.icon) : QIcon::fromTheme(entry.icon);
    return service;
}

// Empty when the program isn't on the search path; looked up again on each call, so installing or
// removing it takes effect at once.
QString mailProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
}

} // namespace

QStringList SharingServiceRegistry::photoLibraryDesktopIds()
{
    return { QStringLiteral("org.gnome.Shotwell.desktop"), QStringLiteral("shotwell.desktop"),
        QStringLiteral("org.kde.digikam.desktop"), QStringLiteral("digikam.desktop"),
        QStringLiteral("org.gnome.gThumb.desktop"), QStringLiteral("gthumb.desktop") };
}

// Compares each candidate with the list built so far, which also drops repeats within others.
// Preferred "Email", others "A", "A", "B" and reserved "B" give "Email", "A". Preferred services
// are taken as they are, without a check against the reserved titles.
QList<SharingService> SharingServiceRegistry::deduplicated(const QList<SharingService>& preferred,
    const QList<SharingService>& others, const QStringList& reservedTitles)
{
    QList<SharingService> list = preferred;
    for (const SharingService& service : others) {
        const bool taken = !service.title.isEmpty()
            && (reservedTitles.contains(service.title)
                || std::any_of(list.cbegin(), list.cend(),
                    [&](const SharingService& s) { return s.title == service.title; }));
        if (!taken)
            list.append(service);
    }
    return list;
}

QList<SharingService> SharingServiceRegistry::photoLibraryServices() const
{
    QList<SharingService> services;
    QStringList titles;
    for (const QString& id : photoLibraryDesktopIds()) {
        // Lookup follows the fixed list, so for two IDs with the same name the earlier one is
        // kept.
        const std::optional<DesktopEntry> entry = DesktopEntryLauncher::findEntry(id);
        // One application may come under an old and a new ID.
        if (entry && !titles.contains(entry->name)) {
            titles.append(entry->name);
            services.append(serviceForEntry(*entry));
        }
    }
    return services;
}

QList<SharingService> SharingServiceRegistry::shareServices() const
{
    QList<SharingService> preferred;
    if (!mailProgram().isEmpty()) {
        SharingService mail;
        mail.kind = SharingService::Kind::Email;
        mail.title = QStringLiteral("Email");
        mail.icon = QIcon::fromTheme(QStringLiteral("mail-message-new"));
        preferred.append(mail);
    }
    QList<SharingService> others;
    for (const DesktopEntry& entry : DesktopEntryLauncher::allEntries()) {
        // Entries marked noDisplay are left out even if they open JPEG images.
        if (!entry.noDisplay && entry.mimeTypes.contains(QLatin1String("image/jpeg")))
            others.append(serviceForEntry(entry));
    }
    QStringList reserved;
    // Photo managers often open JPEG too; reserving their titles keeps them out of this list.
    for (const SharingService& library : photoLibraryServices())
        reserved.append(library.title);
    return deduplicated(preferred, others, reserved);
}

bool SharingServiceRegistry::canPerform(const SharingService& service) const
{
    if (service.kind == SharingService::Kind::Email)
        return !mailProgram().isEmpty();
    return DesktopEntryLauncher::isInstalled(service.desktopId);
}

bool SharingServiceRegistry::perform(const SharingService& service, const QStringList& files) const
{
    if (files.isEmpty())
        return false;
    if (service.kind == SharingService::Kind::Email) {
        const QString program = mailProgram();
        if (program.isEmpty())
            return false;
        QStringList args;
        // Two files /a.jpg and /b.jpg become --attach /a.jpg --attach /b.jpg. The result tells
        // only whether the program started, not whether a mail was sent.
        for (const QString& file : files)
            args << QStringLiteral("--attach") << file;
        return QProcess::startDetached(program, args);
    }
    return DesktopEntryLauncher::launch(service.desktopId, files);
}

SharingServiceRegistry& SharingServiceRegistry::shared()
{
    static SharingServiceRegistry desktop;
    return g_installed ? *g_installed : desktop;
}

SharingServiceRegistry* SharingServiceRegistry::install(SharingServiceRegistry* registry)
{
    SharingServiceRegistry* previous = g_installed;
    g_installed = registry;
    return previous;
}
