/*
 * Takes paths apart and joins them purely as text, without looking at the file system; just the
 * tilde expansion asks for the home directory. Two helpers hold the rules for trailing slashes and
 * extension dots, so the functions that split paths agree with each other.
 */
#include "platform/foundation/FilePath.h"

#include <QDir>

namespace {

// The path without trailing slashes; "/" stays "/".
QString stripTrailingSlashes(const QString& path)
{
    // Stopping at one character turns "///" into "/"; an empty path stays empty.
    qsizetype n = path.size();
    while (n > 1 && path[n - 1] == u'/')
        --n;
    return path.left(n);
}

// Index of the dot that starts the extension of the last component, or -1.
qsizetype extensionDot(const QString& p)
{
    const qsizetype slash = p.lastIndexOf(u'/');
    const qsizetype dot = p.lastIndexOf(u'.');
    // For "/a/.hidden" the slash is at 2 and the dot at 3, so there is no extension. A final dot
    // and a dot in an earlier folder, as in "a.b/c", give none either.
    if (dot <= slash + 1 || dot == p.size() - 1)
        return -1;
    return dot;
}

} // namespace

QString FilePath::lastPathComponent(const QString& path)
{
    const QString p = stripTrailingSlashes(path);
    if (p == QLatin1String("/"))
        return p;
    // Without a slash lastIndexOf gives -1, so the text is taken from 0, whole.
    return p.mid(p.lastIndexOf(u'/') + 1);
}

QString FilePath::pathExtension(const QString& path)
{
    const QString p = stripTrailingSlashes(path);
    const qsizetype dot = extensionDot(p);
    return dot < 0 ? QString() : p.mid(dot + 1);
}

QString FilePath::deletingLastPathComponent(const QString& path)
{
    const QString p = stripTrailingSlashes(path);
    if (p == QLatin1String("/"))
        return p;
    const qsizetype slash = p.lastIndexOf(u'/');
    if (slash < 0)
        return QString();
    if (slash == 0)
        return QStringLiteral("/");
    // Stripping again handles doubled slashes: "a//b" gives "a", not "a/".
    return stripTrailingSlashes(p.left(slash));
}

QString FilePath::deletingPathExtension(const QString& path)
{
    const QString p = stripTrailingSlashes(path);
    const qsizetype dot = extensionDot(p);
    return dot < 0 ? p : p.left(dot);
}

QString FilePath::appendingPathComponent(const QString& path, const QString& component)
{
    QString c = component;
    // A component is joined below the path even when it starts with a slash; with an empty path,
    // "/a" becomes the relative "a".
    while (c.startsWith(u'/'))
        c.remove(0, 1);
    if (path.isEmpty())
        return stripTrailingSlashes(c);
    QString p = stripTrailingSlashes(path);
    if (c.isEmpty())
        return p;
    // The root keeps its slash when stripped, so this avoids "//a".
    if (!p.endsWith(u'/'))
        p += u'/';
    return stripTrailingSlashes(p + c);
}

QString FilePath::appendingPathExtension(const QString& path, const QString& extension)
{
    if (extension.isEmpty())
        return path;
    return stripTrailingSlashes(path) + u'.' + extension;
}

QString FilePath::expandingTilde(const QString& path)
{
    if (path == QLatin1String("~"))
        return QDir::homePath();
    // Forms such as "~name/x" come back unchanged.
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}
