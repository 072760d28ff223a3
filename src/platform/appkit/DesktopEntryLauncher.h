#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// An application's desktop entry: the keys of its [Desktop Entry] group that
// finding, listing and launching it need (unlocalised values, escapes resolved).
struct DesktopEntry {
    QString id; // "com.orvane.Scalora.desktop"
    QString path; // the file it was read from
    QString name;
    QString exec;
    QString icon;
    QStringList mimeTypes;
    bool noDisplay = false;
};

// Finds other applications by their desktop entries in the XDG application
// directories and starts them with files. A command line is built from the
// entry's Exec by the Desktop Entry rules and started directly with an
// argument list, never through a shell, so file names reach the program as
// whole arguments whatever characters they hold.
class DesktopEntryLauncher {
public:
    // The application directories, most important first: $XDG_DATA_HOME
    // (~/.local/share), then each of $XDG_DATA_DIRS (/usr/local/share:/usr/share),
    // each with "applications" appended.
    static QStringList applicationDirectories();

    // The entry of the ID (with or without ".desktop") that may be launched:
    // found in the first directory that has it, of type Application, not
    // Hidden, with an Exec, and whose TryExec program exists. None otherwise.
    static std::optional<DesktopEntry> findEntry(const QString& id);
    static bool isInstalled(const QString& id) { return findEntry(id).has_value(); }
    // Every launchable entry of the directories (an ID found twice counts
    // once, in the first directory), ordered by ID.
    static QList<DesktopEntry> allEntries();
    // Reads one entry file; none when it is no launchable application.
    static std::optional<DesktopEntry> readEntry(const QString& path, const QString& id);

    // The Exec value split into arguments (quoting and escapes of the
    // Desktop Entry rules); none when its quoting is broken.
    static std::optional<QStringList> splitExec(const QString& exec);
    // The command lines that open the files: one for %F, %U or no file code,
    // one per file for %f or %u (at least one, without a file, when none is
    // given). %i, %c, %k and %% are expanded; deprecated codes are dropped.
    static std::optional<QList<QStringList>> commandLines(
        const DesktopEntry& entry, const QStringList& files);

    // Starts the entry's program with the files; false when the entry is not
    // found or a program could not be started.
    static bool launch(const QString& id, const QStringList& files);
    static bool launchEntry(const DesktopEntry& entry, const QStringList& files);
};
