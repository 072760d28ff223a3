#pragma once

#include <QStringList>

// Shows files in the desktop's file manager, selected. The application asks
// the file manager over D-Bus; tests install a revealer of their own that
// records the paths.
class FileRevealer {
public:
    virtual ~FileRevealer() = default;
    virtual void revealFiles(const QStringList& paths) = 0;

    // Reveals through the installed revealer. GUI thread only.
    static void reveal(const QStringList& paths);
    // Installs a revealer (not owned) and returns the one it replaces;
    // nullptr goes back to the file manager.
    static FileRevealer* install(FileRevealer* revealer);
};
