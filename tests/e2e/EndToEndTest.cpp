// The real glimmora executable on a virtual X display: it starts with real
// photos, shows its window, loads and processes every photo, takes more from
// a second start, grabs its window with the processed photos, and leaves no
// temporary directory when it is told to end.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

const char* const kPhotos = "/usr/share/backgrounds/mate/nature";

struct Photo {
    QString path;
    bool loaded = false;
    bool processed = false;
};

struct AppState {
    qint64 pid = 0;
    QString temporaryDirectory;
    bool windowShown = false;
    int grabbedPhotos = 0;
    QList<Photo> photos;

    bool allDone(qsizetype count) const
    {
        if (!windowShown || photos.size() != count)
            return false;
        for (const Photo& p : photos)
            if (!p.loaded || !p.processed)
                return false;
        return true;
    }
};

std::optional<AppState> readState(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();
    AppState state;
    state.pid = o.value("pid").toInteger();
    state.temporaryDirectory = o.value("temporaryDirectory").toString();
    state.windowShown = o.value("windowShown").toBool();
    state.grabbedPhotos = o.value("grabbedPhotos").toInt();
    for (const QJsonValue& v : o.value("photos").toArray()) {
        const QJsonObject p = v.toObject();
        state.photos.append(
            { p.value("path").toString(), p.value("loaded").toBool(), p.value("processed").toBool() });
    }
    return state;
}

// Waits until the state file shows what done asks for; the last state read.
AppState waitForState(const QString& path, const std::function<bool(const AppState&)>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    AppState last;
    while (!deadline.hasExpired()) {
        if (const std::optional<AppState> state = readState(path)) {
            last = *state;
            if (done(last))
                break;
        }
        QThread::msleep(50);
    }
    return last;
}

QStringList sortedPaths(const AppState& state)
{
    QStringList paths;
    for (const Photo& p : state.photos)
        paths << p.path;
    paths.sort();
    return paths;
}

TEST(EndToEnd, ImportsLoadsAndProcessesRealPhotosAndCleansUpWhenEnded)
{
    const QString xvfbRun = QStandardPaths::findExecutable("xvfb-run");
    if (xvfbRun.isEmpty() || !QFileInfo::exists(kPhotos))
        GTEST_SKIP() << "needs xvfb-run and the mate-backgrounds photos (tools/setup installs both)";

    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir dir(root.path());
    for (const char* sub : { "tmp", "config", "data", "run", "photos" })
        ASSERT_TRUE(dir.mkpath(sub));
    QFile::setPermissions(dir.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QStringList originals = QDir(kPhotos).entryList({ "*.jpg" }, QDir::Files, QDir::Name).mid(0, 3);
    ASSERT_EQ(originals.size(), 3);
    QStringList copies;
    for (const QString& name : originals) {
        copies << dir.filePath("photos/" + name);
        ASSERT_TRUE(QFile::copy(QString(kPhotos) + "/" + name, copies.last()));
    }
    const QString statusFile = dir.filePath("status.json");
    const QString grabFile = dir.filePath("window.png");
    // A user who has seen the guide and the tips: nothing veils the window.
    {
        ASSERT_TRUE(dir.mkpath("config/Orvane"));
        QFile defaults(dir.filePath("config/Orvane/Glimmora.conf"));
        ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
        defaults.write("[General]\nshowQuickStartGuide=false\ntipPagesToHide=2047\n");
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", dir.filePath("tmp"));
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    env.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
    env.insert("GLIMMORA_STATUS_FILE", statusFile);
    env.insert("GLIMMORA_GRAB_FILE", grabFile);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("DISPLAY");

    // The first start: two photos, one of them by folder-relative name later.
    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(xvfbRun,
        { "-a", "-s", "-screen 0 1280x1024x24 -nolisten tcp", GLM_GLIMMORA_EXE, copies[0], copies[1] });
    ASSERT_TRUE(app.waitForStarted(10000));

    AppState state = waitForState(
        statusFile, [](const AppState& s) { return s.allDone(2); }, 180000);
    ASSERT_TRUE(state.windowShown);
    ASSERT_EQ(sortedPaths(state), QStringList({ copies[0], copies[1] }));
    ASSERT_TRUE(state.allDone(2));
    ASSERT_GT(state.pid, 0);
    ASSERT_TRUE(QFileInfo(state.temporaryDirectory).isDir());
    EXPECT_TRUE(state.temporaryDirectory.startsWith(dir.filePath("tmp")));

    // A second start with a relative path hands it over and ends at once.
    QProcess second;
    QProcessEnvironment secondEnv = env;
    secondEnv.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(secondEnv);
    second.setWorkingDirectory(dir.filePath("photos"));
    second.start(GLM_GLIMMORA_EXE, { originals[2] });
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0);

    state = waitForState(
        statusFile, [](const AppState& s) { return s.allDone(3); }, 180000);
    EXPECT_EQ(sortedPaths(state), QStringList(copies));
    EXPECT_TRUE(state.allDone(3));

    // The grab of the window with the three processed photos: a real picture,
    // kept beside the test for the README.
    state = waitForState(
        statusFile, [](const AppState& s) { return s.grabbedPhotos == 3; }, 30000);
    ASSERT_EQ(state.grabbedPhotos, 3);
    const QImage grab(grabFile);
    ASSERT_FALSE(grab.isNull());
    EXPECT_GE(grab.width(), 800);
    EXPECT_GE(grab.height(), 500);
    QSet<QRgb> colours;
    for (int y = 0; y < grab.height(); y += 7)
        for (int x = 0; x < grab.width(); x += 7)
            colours.insert(grab.pixel(x, y));
    EXPECT_GT(colours.size(), 1000); // photos, not a blank or uniform window
    QFile::remove("main-window.png");
    EXPECT_TRUE(QFile::copy(grabFile, "main-window.png"));

    // Told to end: no alert, presets saved, nothing left in the temporary directory.
    ASSERT_EQ(::kill(pid_t(state.pid), SIGTERM), 0);
    ASSERT_TRUE(app.waitForFinished(60000));
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(state.temporaryDirectory));
    EXPECT_EQ(QDir(dir.filePath("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("data/Orvane/Glimmora/UserPresets.glppr")));
    // The originals are untouched.
    for (qsizetype i = 0; i < copies.size(); ++i)
        EXPECT_EQ(QFileInfo(copies[i]).size(), QFileInfo(QString(kPhotos) + "/" + originals[i]).size());
}

} // namespace
