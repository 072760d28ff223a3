#pragma once

// The frame of the benchmarks of windows and documents: a QApplication on the
// offscreen platform whose user defaults and data live in a temporary folder, never
// in the user's, and the allocator set up as the application's.
#include "engine/BufferPool.h"
#include "platform/defaults/UserDefaults.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

class OffscreenBenchApplication {
public:
    OffscreenBenchApplication(int& argc, char** argv)
        : m_offscreen(useOffscreenPlatform())
        , m_app(argc, argv)
    {
        UserDefaults::standard().setStorageFile(m_dir.filePath("defaults.conf"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath("data")));
    }

    // Lets the batch processor's last delayed passes report before the application goes.
    static void settle()
    {
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
    }

private:
    static bool useOffscreenPlatform()
    {
        GLMCPP::BufferPool::configureAllocator();
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return true;
    }

    bool m_offscreen;
    QApplication m_app;
    QTemporaryDir m_dir;
};
