#pragma once

#include <QIcon>
#include <QMetaType>
#include <QString>

// A place photos can be handed to: an application's desktop entry that
// opens images, or a new e-mail with the files attached. Carried by its menu
// item as the item's represented object.
struct SharingService {
    enum class Kind { DesktopEntry, Email };

    Kind kind = Kind::DesktopEntry;
    QString title;
    QIcon icon;
    // The desktop ID for an application; empty for e-mail.
    QString desktopId;

    bool operator==(const SharingService& other) const
    {
        return kind == other.kind && title == other.title && desktopId == other.desktopId;
    }
};

Q_DECLARE_METATYPE(SharingService)
