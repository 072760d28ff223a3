/*
 * Checks how desktop entries become argument lists, which entries count as installed, and which
 * sharing services are built from them. The first test only expands Exec lines in memory. The
 * others write entries and small shell scripts into a temporary tree and point the environment at
 * it. A launched script records its arguments in a file, which the test waits for and compares
 * with the file names it passed. The tree has to stay alive until that file has been read.
 */
#include "platform/appkit/DesktopEntryLauncher.h"

#include "platform/appkit/SharingServiceRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A temporary XDG data home (and no other data directories), and a bin
// directory in front of PATH; both are put back afterwards.
class DesktopEntries {
public:
    // The old values are read in the initializer list, before the body overwrites the variables.
    DesktopEntries()
        : m_home(qgetenv("XDG_DATA_HOME"))
        , m_dirs(qgetenv("XDG_DATA_DIRS"))
        , m_path(qgetenv("PATH"))
    {
        QDir(m_root.path()).mkpath(QStringLiteral("data/applications"));
        // An existing directory without any entries, so that applications installed on the machine
        // cannot show up in the results.
        QDir(m_root.path()).mkpath(QStringLiteral("empty"));
        QDir(m_root.path()).mkpath(QStringLiteral("bin"));
        qputenv("XDG_DATA_HOME", m_root.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_DATA_DIRS", m_root.filePath(QStringLiteral("empty")).toUtf8());
        // The old PATH stays behind the bin directory because the recorder scripts still need mv
        // from the system.
        qputenv("PATH", (bin() + u':' + QString::fromUtf8(m_path)).toUtf8());
    }
    // This body runs before the members are destroyed, so the environment no longer points into
    // the tree when the temporary directory is removed.
    ~DesktopEntries()
    {
        qputenv("XDG_DATA_HOME", m_home);
        qputenv("XDG_DATA_DIRS", m_dirs);
        qputenv("PATH", m_path);
    }
    QString bin() const { return m_root.filePath(QStringLiteral("bin")); }
    QString path(const QString& name) const { return m_root.filePath(name); }

    // The id is the whole file name with its suffix. Writing an existing id again replaces its
    // content. A failed ASSERT leaves only this method, not the calling test.
    void write(const QString& id, const QString& body) const
    {
        QFile file(m_root.filePath(QStringLiteral("data/applications/") + id));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body.toUtf8());
    }
    // A program that writes each of its arguments on a line of the file.
    QString recorder(const QString& name, const QString& out) const
    {
        const QString program = QDir(bin()).filePath(name);
        QFile file(program);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The script writes to a .tmp file and renames it, so the output file appears only once it
        // is complete and a reader waiting for it cannot see half of it. arg() fills all three %1
        // and leaves %s alone, since its markers need a digit.
        file.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n")
                       .arg(out)
                       .toUtf8());
        // Closing flushes the script to disk; Linux can also refuse to run a file that is still
        // open for writing.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return program;
    }

private:
    QTemporaryDir m_root;
    QByteArray m_home;
    QByteArray m_dirs;
    QByteArray m_path;
};

// The program runs on its own after launch, so its output is awaited for up to five seconds. On a
// timeout the placeholder makes the caller's comparison fail with a readable text.
QStringList recordedLines(const QString& out)
{
    if (!QTest::qWaitFor([&] { return QFile::exists(out); }, 5000))
        return { QStringLiteral("<nothing recorded>") };
    QFile file(out);
    file.open(QIODevice::ReadOnly);
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // Each argument ends with a newline, so the split leaves one empty string at the end. Only
    // that one is dropped; an empty last argument would still be seen.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

TEST(DesktopEntryLauncherTest, ExecIsSplitAndExpandedByTheRules)
{
    DesktopEntry entry;
    entry.name = QStringLiteral("Viewer");
    entry.icon = QStringLiteral("viewer");
    entry.path = QStringLiteral("/apps/viewer.desktop");
    const QStringList files { QStringLiteral("/t/a b.jpg"), QStringLiteral("/t/c\"d.jpg") };
    struct Case {
        const char* exec;
        QList<QStringList> lines; // empty: refused
    };
    // Each inner list is one process to start. With two files %F gives one process with both,
    // while %f and %u give two processes with one file each, %u as a URL with the space as %20. %i
    // becomes two arguments, %% a single percent sign, and %d vanishes. Without a file code the
    // program starts once and gets no files. An open quote or a blank line is refused.
    const QList<Case> cases {
        { "viewer %F", { { "viewer", "/t/a b.jpg", "/t/c\"d.jpg" } } },
        { "viewer %f", { { "viewer", "/t/a b.jpg" }, { "viewer", "/t/c\"d.jpg" } } },
        { "viewer --open=%u",
            { { "viewer", "--open=file:///t/a%20b.jpg" }, { "viewer", "--open=file:///t/c%22d.jpg" } } },
        { "\"/opt/my viewer/bin\" \"--title=%c\" %i %k 100%% %d",
            { { "/opt/my viewer/bin", "--title=Viewer", "--icon", "viewer", "/apps/viewer.desktop",
                "100%" } } },
        { "viewer \"a \\\"b\\\" \\$c \\\\d\" %U",
            { { "viewer", "a \"b\" $c \\d", "file:///t/a%20b.jpg", "file:///t/c%22d.jpg" } } },
        { "viewer", { { "viewer" } } },
        { "viewer \"unterminated %F", {} },
        { "   ", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exec);
        entry.exec = QString::fromUtf8(c.exec);
        const std::optional<QList<QStringList>> lines = DesktopEntryLauncher::commandLines(entry, files);
        if (c.lines.isEmpty()) {
            EXPECT_FALSE(lines.has_value());
            continue;
        }
        // Stops here on a refusal, since the next line dereferences the optional.
        ASSERT_TRUE(lines.has_value());
        EXPECT_EQ(*lines, c.lines);
    }
}

TEST(DesktopEntryLauncherTest, EntriesAreFoundByIdAndFileNamesArriveWhole)
{
    DesktopEntries xdg;
    const QString out = xdg.path(QStringLiteral("args.txt"));
    const QString program = xdg.recorder(QStringLiteral("record"), out);
    // Exec names the program without a directory, so it is found only through the bin directory in
    // PATH.
    xdg.write("rec.desktop",
        QStringLiteral("[Desktop Entry]\nType=Application\nName=Recorder\nExec=record --files %F\n"));
    xdg.write("hidden.desktop",
        QStringLiteral("[Desktop Entry]\nType=Application\nName=H\nHidden=true\nExec=record\n"));
    xdg.write("link.desktop", QStringLiteral("[Desktop Entry]\nType=Link\nName=L\nURL=http://x\n"));
    // The program in Exec exists; the missing one in TryExec alone must make the entry count as
    // not installed.
    xdg.write("try.desktop",
        QStringLiteral("[Desktop Entry]\nType=Application\nName=T\nTryExec=/nonexistent/p\nExec=record\n"));
    // Type and Exec under the other group must not leak into the main group, which has no Exec of
    // its own.
    xdg.write("other.desktop",
        QStringLiteral(
            "[Other Group]\nType=Application\nExec=record\n[Desktop Entry]\nType=Application\nName=O\n"));

    // The id works without its suffix here and with it in the launch below.
    EXPECT_TRUE(DesktopEntryLauncher::isInstalled(QStringLiteral("rec")));
    for (const char* id : { "hidden", "link", "try", "other", "missing", "../data/applications/rec" })
        EXPECT_FALSE(DesktopEntryLauncher::isInstalled(QString::fromLatin1(id))) << id;

    // Spaces, quotes, semicolons, $() and backquotes would all be split or run by a shell. Each
    // name must arrive as one unchanged argument, so exactly six lines are expected: --files and
    // five names.
    const QStringList files { QStringLiteral("/tmp/a photo.jpg"), QStringLiteral("/tmp/it's \"quoted\".jpg"),
        QStringLiteral("/tmp/x; rm -rf y.jpg"), QStringLiteral("/tmp/$(touch pwned).jpg"),
        QStringLiteral("/tmp/`id` & more.jpg") };
    ASSERT_TRUE(DesktopEntryLauncher::launch(QStringLiteral("rec.desktop"), files));
    EXPECT_EQ(recordedLines(out), QStringList { QStringLiteral("--files") } + files);
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
    Q_UNUSED(program);
}

TEST(DesktopEntryLauncherTest, ShareServicesInOrderWithoutDuplicates)
{
    DesktopEntries xdg;
    const QString out = xdg.path(QStringLiteral("mail.txt"));
    // Stands in for the system's mail helper: its directory comes first in PATH, so no real mail
    // program starts and the arguments can be read.
    xdg.recorder(QStringLiteral("xdg-email"), out);
    xdg.recorder(QStringLiteral("view"), xdg.path(QStringLiteral("view.txt")));
    // Builds an entry that opens files with the recorder named view. The %F survives arg() because
    // it has no digit.
    const auto app = [](const char* name, const char* types, const char* extra = "") {
        return QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=view %F\nMimeType=%2\n%3")
            .arg(QString::fromUtf8(name), QString::fromUtf8(types), QString::fromUtf8(extra));
    };
    // Titles repeat on purpose. The entry called Email must not double the e-mail service, only
    // one Viewer may stay, the text editor takes no images, and NoDisplay hides Quiet. The three
    // Library entries stay out of the share list and together give one photo library.
    xdg.write("b-viewer.desktop", app("Viewer", "image/png;image/jpeg;"));
    xdg.write("a-mailer.desktop", app("Email", "image/jpeg;"));
    xdg.write("c-text.desktop", app("Editor", "text/plain;"));
    xdg.write("d-quiet.desktop", app("Quiet", "image/jpeg;", "NoDisplay=true\n"));
    xdg.write("e-viewer-again.desktop", app("Viewer", "image/jpeg;"));
    xdg.write("org.gnome.Shotwell.desktop", app("Library", "image/jpeg;"));
    xdg.write("shotwell.desktop", app("Library", "image/jpeg;"));
    xdg.write("f-library.desktop", app("Library", "image/jpeg;"));

    SharingServiceRegistry registry;
    const QList<SharingService> share = registry.shareServices();
    QStringList titles;
    for (const SharingService& s : share)
        titles << s.title;
    EXPECT_EQ(titles, QStringList({ "Email", "Viewer" }));
    ASSERT_FALSE(share.isEmpty());
    EXPECT_EQ(share[0].kind, SharingService::Kind::Email);
    // Of the two entries titled Viewer, the one with this id is kept.
    EXPECT_EQ(share[1].desktopId, QStringLiteral("b-viewer.desktop"));
    const QList<SharingService> libraries = registry.photoLibraryServices();
    ASSERT_EQ(libraries.size(), 1);
    EXPECT_EQ(libraries[0].desktopId, QStringLiteral("org.gnome.Shotwell.desktop"));

    // E-mail gets each file attached as a whole argument.
    const QStringList files { QStringLiteral("/t/one photo.jpg"), QStringLiteral("/t/two;$(x).jpg") };
    ASSERT_TRUE(registry.perform(share[0], files));
    // Two files give four arguments, with the option repeated before each file.
    EXPECT_EQ(recordedLines(out), QStringList({ "--attach", files[0], "--attach", files[1] }));

    // Without any: nothing listed.
    xdg.write("b-viewer.desktop", QString());
    QFile::remove(QDir(xdg.bin()).filePath(QStringLiteral("xdg-email")));
    // PATH shrinks to the test's own directory, otherwise an xdg-email installed on the machine
    // would bring the e-mail service back.
    qputenv("PATH", xdg.bin().toUtf8());
    for (const char* id : { "a-mailer", "e-viewer-again", "org.gnome.Shotwell", "shotwell", "f-library" })
        QFile::remove(xdg.path(QStringLiteral("data/applications/%1.desktop").arg(QString::fromLatin1(id))));
    // The same registry is asked again, so its answer has to follow the changed files and PATH.
    // The text and NoDisplay entries are still on disk and must not count.
    EXPECT_TRUE(registry.shareServices().isEmpty());
    EXPECT_TRUE(registry.photoLibraryServices().isEmpty());
}

} // namespace
