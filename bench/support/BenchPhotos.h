#pragma once

// What the photo benchmarks share: the real photo batch (the JPEGs of Debian's
// mate-backgrounds package, installed by tools/setup) and a wait for a number of
// finished photos.
#include <QDir>
#include <QDirIterator>
#include <QStringList>
#include <condition_variable>
#include <mutex>

// The batch's JPEG paths, sorted, found once.
inline const QStringList& benchPhotos()
{
    static const QStringList list = [] {
        QStringList found;
        QDirIterator it(QStringLiteral("/usr/share/backgrounds/mate"), { QStringLiteral("*.jpg") },
            QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        found.sort();
        return found;
    }();
    return list;
}

// Waits until count calls of done() have happened.
class Countdown {
public:
    explicit Countdown(int count)
        : m_left(count)
    {
    }
    void done()
    {
        std::lock_guard lock(m_mutex);
        if (--m_left == 0)
            m_zero.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_zero.wait(lock, [&] { return m_left == 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_zero;
    int m_left;
};
