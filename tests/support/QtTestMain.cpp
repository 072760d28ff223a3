// Test main for every folder but the engine: a QApplication on the offscreen
// platform, so widgets, timers and queued calls work without a display.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
        qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    // Settings, presets and caches of a test run live in a folder of their own, never in the
    // user's; tests that need their own folders still set these themselves.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/glm-test-home-XXXXXX"));
    if (home.isValid()) {
        for (const char* variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
            if (qgetenv(variable).isEmpty()) {
                const QString folder = home.filePath(QString::fromLatin1(variable));
                QDir().mkpath(folder);
                qputenv(variable, QFile::encodeName(folder));
            }
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
