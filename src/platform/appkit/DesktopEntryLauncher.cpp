/*
 * Turns a desktop entry ID and a list of files into running processes. findEntry looks the ID up
 * in the application directories and readEntry parses and filters the file found; commandLines
 * then splits Exec and expands its field codes, and launchEntry starts each resulting line as a
 * detached process. Nothing is cached, so each lookup reads the environment and the files again. A
 * failure on the way travels up as an empty optional, which the launch functions turn into false.
 */
#include "platform/appkit/DesktopEntryLauncher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

// The escapes of a desktop entry's string values: \s \n \t \r \\.
QString unescapeValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != u'\\' || i + 1 >= value.size()) {
            out.append(c);
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case 's':
            out.append(u' ');
            break;
        case 'n':
            out.append(u'\n');
            break;
        case 't':
            out.append(u'\t');
            break;
        case 'r':
            out.append(u'\r');
            break;
        case '\\':
            out.append(u'\\');
            break;
        default:
            // Escapes of other keys (";" in lists) stay for their own reader.
            out.append(u'\\');
            out.append(next);
            break;
        }
    }
    return out;
}

bool isTrue(const QString& value)
{
    // An absent key arrives as an empty string and so counts as false.
    return value.trimmed() == QLatin1String("true");
}

// A program named by TryExec or Exec: an absolute path that is executable, or
// a name found in PATH.
bool programExists(const QString& program)
{
    if (program.isEmpty())
        return false;
    if (QDir::isAbsolutePath(program)) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable();
    }
    return !QStandardPaths::findExecutable(program).isEmpty();
}

QString normalisedId(const QString& id)
{
    return id.endsWith(QLatin1String(".desktop")) ? id : id + QStringLiteral(".desktop");
}

} // namespace

QStringList DesktopEntryLauncher::applicationDirectories()
{
    QStringList dirs;
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative path is treated like an unset variable, since it would depend on the working
    // directory.
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        home = QDir::homePath() + QStringLiteral("/.local/share");
    dirs.append(home + QStringLiteral("/applications"));
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : dataDirs.split(u':', Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir))
            dirs.append(QDir::cleanPath(dir) + QStringLiteral("/applications"));
    }
    // Keeps the first occurrence of each directory, so the order of precedence is unchanged.
    dirs.removeDuplicates();
    return dirs;
}

std::optional<DesktopEntry> DesktopEntryLauncher::readEntry(const QString& path, const QString& id)
{
    QFile file(path);
    // The size is tested before readAll, so a file over 1 MiB is never loaded.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1024 * 1024)
        return std::nullopt;
    QMap<QString, QString> keys;
    bool inMainGroup = false;
    bool sawMainGroup = false;
    for (const QByteArray& rawLine : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // Any other group header switches collecting off, so the Name and Exec of an action
            // group do not mix with those of the application.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            if (inMainGroup && sawMainGroup)
                return std::nullopt; // a second main group: not a valid entry
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // Skips lines without an equals sign and lines whose key is empty.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // The first of two equal keys wins. A localised key such as Name[de] is stored under its
        // full text and therefore never displaces Name.
        if (!keys.contains(key))
            keys.insert(key, line.mid(eq + 1).trimmed());
    }
    // A missing Type reads as an empty string and is rejected here too.
    if (keys.value(QStringLiteral("Type")) != QLatin1String("Application") || isTrue(keys.value("Hidden")))
        return std::nullopt;
    DesktopEntry entry;
    entry.id = id;
    entry.path = path;
    entry.name = unescapeValue(keys.value(QStringLiteral("Name")));
    entry.exec = unescapeValue(keys.value(QStringLiteral("Exec")));
    entry.icon = unescapeValue(keys.value(QStringLiteral("Icon")));
    entry.noDisplay = isTrue(keys.value(QStringLiteral("NoDisplay")));
    // SkipEmptyParts drops the empty piece after the semicolon that usually ends the list.
    for (const QString& type : keys.value(QStringLiteral("MimeType")).split(u';', Qt::SkipEmptyParts))
        entry.mimeTypes.append(type.trimmed());
    if (entry.exec.isEmpty())
        return std::nullopt;
    const QString tryExec = unescapeValue(keys.value(QStringLiteral("TryExec")));
    if (!tryExec.isEmpty() && !programExists(tryExec))
        return std::nullopt;
    return entry;
}

std::optional<DesktopEntry> DesktopEntryLauncher::findEntry(const QString& id)
{
    // An ID is one file name; anything that could leave the directory is no ID.
    const QString name = normalisedId(id);
    if (id.isEmpty() || name.contains(u'/') || name.startsWith(u'.'))
        return std::nullopt;
    for (const QString& dir : applicationDirectories()) {
        const QString path = dir + u'/' + name;
        if (QFileInfo::exists(path))
            return readEntry(path, name); // the first one found decides, also when it is hidden
    }
    return std::nullopt;
}

QList<DesktopEntry> DesktopEntryLauncher::allEntries()
{
    // The sorted map gives the order by ID, and the contains test below lets the earlier directory
    // win. An entry that readEntry rejects still masks its namesakes in later directories, just as
    // in findEntry.
    QMap<QString, QString> paths; // ID -> first path
    for (const QString& dir : applicationDirectories()) {
        const QStringList names = QDir(dir).entryList({ QStringLiteral("*.desktop") }, QDir::Files);
        for (const QString& name : names) {
            if (!paths.contains(name))
                paths.insert(name, dir + u'/' + name);
        }
    }
    QList<DesktopEntry> entries;
    for (auto it = paths.cbegin(); it != paths.cend(); ++it) {
        // Entries with noDisplay set stay in the list, so a caller that builds a menu has to test
        // the flag itself.
        if (std::optional<DesktopEntry> entry = readEntry(it.value(), it.key()))
            entries.append(*entry);
    }
    return entries;
}

// Walks the text once with two flags: quoted holds between double quotes, inArgument once the
// current argument has begun. For example, view "My File" %f gives the three arguments view, My
// File and %f. Quotes may also start in the middle of an argument, and the parts are joined.
std::optional<QStringList> DesktopEntryLauncher::splitExec(const QString& exec)
{
    QStringList args;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == u'\\' && i + 1 < exec.size()) {
                const QChar next = exec[i + 1];
                // Within quotes a backslash escapes just these four characters and is literal
                // before others. The value has already been through unescapeValue when it comes
                // from readEntry, so a dollar sign written as \\$ in the file arrives here as \$.
                if (next == u'"' || next == u'`' || next == u'$' || next == u'\\') {
                    current.append(next);
                    ++i;
                    continue;
                }
            }
            if (c == u'"')
                quoted = false;
            else
                current.append(c);
            continue;
        }
        if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inArgument)
                args.append(std::exchange(current, QString()));
            inArgument = false;
            continue;
        }
        // Set before the quote test, so that an empty pair of quotes still counts as an argument
        // in this result.
        inArgument = true;
        if (c == u'"')
            quoted = true;
        else
            current.append(c);
    }
    if (quoted)
        return std::nullopt;
    if (inArgument)
        args.append(current);
    if (args.isEmpty())
        return std::nullopt;
    return args;
}

std::optional<QList<QStringList>> DesktopEntryLauncher::commandLines(
    const DesktopEntry& entry, const QStringList& files)
{
    const std::optional<QStringList> split = splitExec(entry.exec);
    if (!split)
        return std::nullopt;
    // One %f or %u anywhere in Exec is enough to ask for a separate command line per file.
    bool perFile = false;
    for (const QString& arg : *split) {
        for (qsizetype i = 0; i + 1 < arg.size(); ++i) {
            if (arg[i] != u'%')
                continue;
            if (arg[i + 1] == u'f' || arg[i + 1] == u'u')
                perFile = true;
            // Steps over the code letter, so the second sign of %% cannot begin a code: %%f is the
            // literal text %f and does not set perFile.
            ++i;
        }
    }

    // One command line with the given file (or none, for the per-file codes)
    // and every file for the list codes.
    const auto build = [&](const std::optional<QString>& file) {
        QStringList out;
        for (const QString& arg : *split) {
            // The list codes work only as whole arguments, because they become one argument per
            // file, or none when there are no files.
            if (arg == QLatin1String("%F") || arg == QLatin1String("%U")) {
                const bool urls = arg == QLatin1String("%U");
                for (const QString& f : files)
                    out.append(urls ? QUrl::fromLocalFile(f).toString(QUrl::FullyEncoded) : f);
                continue;
            }
            if (arg == QLatin1String("%i")) {
                if (!entry.icon.isEmpty())
                    out << QStringLiteral("--icon") << entry.icon;
                continue;
            }
            QString expanded;
            // These two flags decide whether the argument survives: onlyCodes falls on literal
            // text, producedValue rises when a code had something to insert.
            bool onlyCodes = true;
            bool producedValue = false;
            for (qsizetype i = 0; i < arg.size(); ++i) {
                // A percent sign that ends the argument has no code after it and is kept as text.
                if (arg[i] != u'%' || i + 1 >= arg.size()) {
                    expanded.append(arg[i]);
                    onlyCodes = false;
                    continue;
                }
                const QChar code = arg[++i];
                switch (code.unicode()) {
                case 'f':
                    if (file) {
                        expanded.append(*file);
                        producedValue = true;
                    }
                    break;
                case 'u':
                    if (file) {
                        expanded.append(QUrl::fromLocalFile(*file).toString(QUrl::FullyEncoded));
                        producedValue = true;
                    }
                    break;
                case 'c':
                    expanded.append(entry.name);
                    producedValue = true;
                    break;
                case 'k':
                    expanded.append(entry.path);
                    producedValue = true;
                    break;
                case '%':
                    expanded.append(u'%');
                    onlyCodes = false;
                    break;
                default:
                    // %F or %U inside an argument, deprecated and unknown codes: nothing.
                    break;
                }
            }
            // Without a file, a bare %f is left out instead of reaching the program as an empty
            // argument, while --open=%f keeps its literal part and becomes --open=.
            if (!onlyCodes || producedValue)
                out.append(expanded);
        }
        return out;
    };

    QList<QStringList> lines;
    // Files a and b with the Exec view %f give the two lines view a and view b; with view %F they
    // give the single line view a b.
    if (perFile && files.size() > 1) {
        for (const QString& f : files)
            lines.append(build(f));
    } else {
        // The file passed here matters only to %f and %u; build ignores it when Exec has neither.
        lines.append(build(files.isEmpty() ? std::nullopt : std::optional<QString>(files.first())));
    }
    return lines;
}

bool DesktopEntryLauncher::launchEntry(const DesktopEntry& entry, const QStringList& files)
{
    const std::optional<QList<QStringList>> lines = commandLines(entry, files);
    if (!lines)
        return false;
    bool started = true;
    // A copy, because takeFirst below removes the program and leaves the rest as its arguments.
    for (QStringList line : *lines) {
        // An Exec made only of codes can expand to nothing, as %f does without a file, and
        // takeFirst must not run on an empty list.
        if (line.isEmpty())
            return false;
        QString program = line.takeFirst();
        if (!QDir::isAbsolutePath(program))
            program = QStandardPaths::findExecutable(program);
        // A line that fails to start does not stop the ones after it, but makes the whole result
        // false. True says only that the processes started, not how they ended.
        if (program.isEmpty() || !QProcess::startDetached(program, line))
            started = false;
    }
    return started;
}

bool DesktopEntryLauncher::launch(const QString& id, const QStringList& files)
{
    const std::optional<DesktopEntry> entry = findEntry(id);
    return entry && launchEntry(*entry, files);
}
