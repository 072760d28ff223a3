#pragma once

// What the photo benchmarks share: the real photo batch (the JPEGs of Debian's
// mate-backgrounds package, installed by tools/setup) and a wait for a number of
// finished photos.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>
#include <QThreadPool>
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <mutex>
#include <turbojpeg.h>
#include <vector>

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

// One pass of the reference the photo benchmarks compare with: every photo of the batch
// decoded with libjpeg-turbo (and encoded again at quality 90 when asked), all at once on
// the pool's threads.
inline void decodeBatchWithLibjpegTurbo(QThreadPool& pool, bool encodeAgain)
{
    Countdown left(int(benchPhotos().size()));
    for (const QString& path : benchPhotos()) {
        pool.start([&left, path, encodeAgain] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            const QByteArray bytes = f.readAll();
            tjhandle dec = tjInitDecompress();
            int w = 0, h = 0, sub = 0, space = 0;
            auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
            if (tjDecompressHeader3(dec, data, bytes.size(), &w, &h, &sub, &space) == 0) {
                std::vector<unsigned char> pixels(size_t(w) * size_t(h) * 4);
                tjDecompress2(dec, data, bytes.size(), pixels.data(), w, 0, h, TJPF_RGBX, 0);
                benchmark::DoNotOptimize(pixels.data());
                if (encodeAgain) {
                    tjhandle enc = tjInitCompress();
                    unsigned char* jpeg = nullptr;
                    unsigned long size = 0;
                    tjCompress2(enc, pixels.data(), w, 0, h, TJPF_RGBX, &jpeg, &size, TJSAMP_420, 90, 0);
                    benchmark::DoNotOptimize(jpeg);
                    tjFree(jpeg);
                    tjDestroy(enc);
                }
            }
            tjDestroy(dec);
            left.done();
        });
    }
    left.wait();
}
