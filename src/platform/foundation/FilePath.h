#pragma once

#include <QString>

// Path helpers with the rules the settings and export code expect: paths are
// '/'-separated texts, a trailing '/' is ignored (except for the root "/"),
// and an extension is the part after the last '.' of the last component
// (a leading dot, as in ".hidden", starts no extension).
class FilePath {
public:
    static QString lastPathComponent(const QString& path);
    static QString pathExtension(const QString& path);
    static QString deletingLastPathComponent(const QString& path);
    static QString deletingPathExtension(const QString& path);
    static QString appendingPathComponent(const QString& path, const QString& component);
    static QString appendingPathExtension(const QString& path, const QString& extension);
    // "~" or "~/..." with the user's home directory in place of the tilde.
    static QString expandingTilde(const QString& path);
};
