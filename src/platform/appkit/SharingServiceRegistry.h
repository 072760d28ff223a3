#pragma once

#include "platform/appkit/SharingService.h"

#include <QList>
#include <QStringList>

// The sharing targets the desktop offers for photos: the applications whose
// desktop entries open JPEG images, and e-mail through xdg-email when it is
// installed; besides, the installed photo managers from a fixed list. The
// application asks the desktop; tests install a registry of their own.
class SharingServiceRegistry {
public:
    virtual ~SharingServiceRegistry() = default;

    // The share menu's services: e-mail first (when available), then every
    // application that opens image/jpeg, in ID order, leaving out a title
    // already listed or used by a photo manager.
    virtual QList<SharingService> shareServices() const;
    // The installed photo managers, in the fixed list's order (best first).
    virtual QList<SharingService> photoLibraryServices() const;
    // Hands the files to the service; false when it could not be started.
    virtual bool perform(const SharingService& service, const QStringList& files) const;
    virtual bool canPerform(const SharingService& service) const;

    // The desktop IDs of the photo managers looked for.
    static QStringList photoLibraryDesktopIds();
    // The ordered, deduplicated share list from the candidates (preferred
    // ones first, then the others), leaving out the reserved titles. A service
    // without a title is always listed.
    static QList<SharingService> deduplicated(const QList<SharingService>& preferred,
        const QList<SharingService>& others, const QStringList& reservedTitles);

    // The installed registry, or the desktop's.
    static SharingServiceRegistry& shared();
    // Installs a registry (not owned) and returns the one it replaces;
    // nullptr goes back to the desktop's.
    static SharingServiceRegistry* install(SharingServiceRegistry* registry);
};
