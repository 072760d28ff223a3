/*
 * Passes non-empty path lists to the installed revealer, or else to a file manager revealer
 * created on first use and kept.
 */
#include "platform/appkit/FileRevealer.h"

#include "platform/appkit/FileManagerRevealer.h"

namespace {
FileRevealer* g_installed = nullptr;
}

void FileRevealer::reveal(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    if (g_installed) {
        g_installed->revealFiles(paths);
        return;
    }
    static FileManagerRevealer fileManager;
    fileManager.revealFiles(paths);
}

FileRevealer* FileRevealer::install(FileRevealer* revealer)
{
    FileRevealer* previous = g_installed;
    g_installed = revealer;
    return previous;
}
