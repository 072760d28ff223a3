/*
 * Settles where a file may be written when its path could be occupied. A free path comes back
 * unchanged; otherwise the caller's word decides, after a question to the user if its bit 31 is
 * clear. The answer is written back to the word, so passing the same word for the next file
 * carries a suppressed question along.
 */
#include "platform/appkit/FileOverwriteRule.h"

#include "platform/appkit/AlertPresenter.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/FilePath.h"

#include <QFileInfo>

bool FileOverwriteRule::existsAt(const QString& path)
{
    // QFileInfo::exists follows links and is false for a dangling one, hence the second test.
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

std::optional<QString> FileOverwriteRule::numberedPath(
    const QString& path, const std::function<bool(const QString&)>& taken)
{
    const QString base = FilePath::deletingPathExtension(path);
    const QString extension = FilePath::pathExtension(path);
    for (int n = 1; n < 10000; ++n) {
        // With /a/b.jpg and /a/b-1.jpg both taken, the result is /a/b-2.jpg.
        const QString candidate = QStringLiteral("%1-%2.%3").arg(base, QString::number(n), extension);
        if (!taken(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<QString> FileOverwriteRule::finalPathForPath(const QString& path, quint64* overwriteCode)
{
    if (!existsAt(path))
        return path;
    quint64 word
        = overwriteCode ? *overwriteCode : quint64(FileOverwriteGenerateUnique | FileOverwriteDontAsk);
    if (!(word & FileOverwriteDontAsk)) {
        // The block borrows word and path by reference, so it has to finish before this function
        // goes on.
        MainQueue::sync([&word, &path] {
            Alert alert;
            alert.style = Alert::Style::Warning;
            alert.messageText = QStringLiteral("The file exists:\n  ") + FilePath::lastPathComponent(path);
            alert.informativeText = QStringLiteral(
                "An overwritten file cannot be recovered. Consider generating a unique filename instead.");
            alert.buttons = { QStringLiteral("Generate a unique filename"), QStringLiteral("Overwrite file"),
                QStringLiteral("Skip file") };
            alert.suppressionText = QStringLiteral("Do not show this message again");
            const AlertResponse response = AlertPresenter::run(alert);
            word = response.button == 0 ? FileOverwriteGenerateUnique
                : response.button == 1  ? FileOverwriteReplace
                                        : FileOverwriteSkip;
            if (response.suppressed)
                word |= FileOverwriteDontAsk;
        });
        if (overwriteCode)
            *overwriteCode = word;
    }
    // Strips bit 31: 0x80000001 gives 1, a numbered name. Values other than 1 and 2 leave the file
    // out.
    const quint64 decision = word & 0x7fffffffu;
    if (decision == FileOverwriteReplace)
        return path;
    if (decision == FileOverwriteGenerateUnique)
        return numberedPath(path, existsAt);
    return std::nullopt;
}
