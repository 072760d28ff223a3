#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

// The collision decision carried through one export run or settings-file
// export: the low 31 bits decide, bit 31 applies the decision without asking.
enum FileOverwriteCode : quint64 {
    FileOverwriteAsk = 0,
    FileOverwriteGenerateUnique = 1,
    FileOverwriteReplace = 2,
    FileOverwriteSkip = 3,
    FileOverwriteDontAsk = 0x80000000u,
};

// What happens when a file is to be written where one exists: the exports and
// the settings-file copies share this rule, so it sits below both.
class FileOverwriteRule {
public:
    // The path to write, or nothing when the file is to be left out. Asks the
    // user on the GUI thread (and waits) unless the word says not to; the
    // answer may change the word for the rest of the run. Without a word,
    // numbered names are made without asking.
    static std::optional<QString> finalPathForPath(const QString& path, quint64* overwriteCode);

    // "base-n.ext" for the first n in 1..9999 at which taken() is false; nothing
    // when all are taken.
    static std::optional<QString> numberedPath(
        const QString& path, const std::function<bool(const QString&)>& taken);
    // Whether a file, directory or link (even a dangling one) stands at path.
    static bool existsAt(const QString& path);
};
