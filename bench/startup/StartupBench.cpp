// Start-up: the real glimmora executable from its start to its first painted
// main window (no photos), beside a bare Qt window started the same way by
// this benchmark itself, in the same run. Both run on the platform that the
// environment names (offscreen under tools/bench; xcb under xvfb-run).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

const char* const kBareWindowArgument = "--bare-window";

// The bare window: a QApplication and one shown widget, announced like the
// application's window.
int runBareWindow(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1200, 800);
    struct Announcer : QObject {
        bool done = false;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && !done) {
                done = true;
                QTimer::singleShot(0, [] {
                    std::fputs("window shown\n", stdout);
                    std::fflush(stdout);
                    QCoreApplication::quit();
                });
            }
            return false;
        }
    } announcer;
    window.installEventFilter(&announcer);
    window.show();
    return app.exec();
}

// Starts the program and returns the seconds until it announced its window;
// negative when it never did.
double secondsToShownWindow(
    const QString& program, const QStringList& arguments, const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    double seconds = -1;
    while (process.waitForReadyRead(30000) || process.canReadLine()) {
        if (process.readAll().contains("window shown")) {
            seconds = timer.nsecsElapsed() / 1e9;
            break;
        }
    }
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
    }
    return seconds;
}

// A fresh home for the application's files, with its first run behind it
// (presets files made), and no update probe on the timed starts.
struct AppHome {
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    AppHome()
    {
        for (const char* sub : { "tmp", "config/Orvane", "data", "run" })
            QDir(dir.path()).mkpath(sub);
        QFile::setPermissions(dir.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert("TMPDIR", dir.filePath("tmp"));
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("XDG_DATA_HOME", dir.filePath("data"));
        env.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
        env.insert("GLIMMORA_ANNOUNCE_SHOWN", "1");
        resetRunNumber();
        secondsToShownWindow(GLM_GLIMMORA_EXE, {}, env);
    }
    // The run counter at 0: the start skips the update probe, whose network
    // wait would belong to no start-up figure.
    void resetRunNumber()
    {
        QFile ini(dir.filePath("config/Orvane/Glimmora.conf"));
        if (ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
            ini.write("[General]\nrunNumber=0\n");
    }
};

void BM_GlimmoraToShownWindow(benchmark::State& state)
{
    AppHome home;
    for (auto _ : state) {
        state.PauseTiming();
        home.resetRunNumber();
        state.ResumeTiming();
        const double seconds = secondsToShownWindow(GLM_GLIMMORA_EXE, {}, home.env);
        if (seconds < 0) {
            state.SkipWithError("the window was never shown");
            break;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_GlimmoraToShownWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_BareQtWindowToShownWindow(benchmark::State& state)
{
    const QString self = QCoreApplication::applicationFilePath();
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto _ : state) {
        const double seconds = secondsToShownWindow(self, { kBareWindowArgument }, env);
        if (seconds < 0) {
            state.SkipWithError("the window was never shown");
            break;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_BareQtWindowToShownWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], kBareWindowArgument) == 0)
        return runBareWindow(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
