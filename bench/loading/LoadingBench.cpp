// Loading and analysing the JPEG photos of the mate-backgrounds batch on their photo
// queues, all at once, beside decoding the same files with libjpeg-turbo on as many
// threads in the same run; the ratio of the two is printed at the end.
#include "documents/ImageObject.h"

#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QThread>
#include <QThreadPool>
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <turbojpeg.h>
#include <vector>

namespace {

const QStringList& photos()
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

void BM_LoadAndAnalyseBatch(benchmark::State& state)
{
    if (photos().isEmpty()) {
        state.SkipWithError("mate-backgrounds is not installed");
        return;
    }
    int failures = 0;
    for (auto _ : state) {
        std::vector<ImageObjectPtr> batch;
        for (const QString& path : photos())
            batch.push_back(ImageObject::create(path));
        Countdown left(int(batch.size()));
        std::atomic<int> failed { 0 };
        for (auto& photo : batch)
            photo->loadImageFromDiskCompletionBlock([&](bool ok) {
                if (!ok)
                    ++failed;
                left.done();
            });
        left.wait();
        failures += failed;
    }
    state.counters["photos"] = double(photos().size());
    state.counters["failed"] = failures;
}
BENCHMARK(BM_LoadAndAnalyseBatch)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_DecodeBatchWithLibjpegTurbo(benchmark::State& state)
{
    if (photos().isEmpty()) {
        state.SkipWithError("mate-backgrounds is not installed");
        return;
    }
    QThreadPool pool;
    pool.setMaxThreadCount(QThread::idealThreadCount());
    for (auto _ : state) {
        Countdown left(int(photos().size()));
        for (const QString& path : photos()) {
            pool.start([&left, path] {
                QFile f(path);
                f.open(QIODevice::ReadOnly);
                const QByteArray bytes = f.readAll();
                tjhandle tj = tjInitDecompress();
                int w = 0, h = 0, sub = 0, space = 0;
                auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
                if (tjDecompressHeader3(tj, data, bytes.size(), &w, &h, &sub, &space) == 0) {
                    std::vector<unsigned char> pixels(size_t(w) * size_t(h) * 4);
                    tjDecompress2(tj, data, bytes.size(), pixels.data(), w, 0, h, TJPF_RGBX, 0);
                    benchmark::DoNotOptimize(pixels.data());
                }
                tjDestroy(tj);
                left.done();
            });
        }
        left.wait();
    }
}
BENCHMARK(BM_DecodeBatchWithLibjpegTurbo)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Keeps the real time of every run so that main can print the ratio.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto load = reporter.times.find("BM_LoadAndAnalyseBatch/min_time:3.000/real_time");
    const auto decode = reporter.times.find("BM_DecodeBatchWithLibjpegTurbo/min_time:3.000/real_time");
    if (load != reporter.times.end() && decode != reporter.times.end() && decode->second > 0)
        std::printf("%d photos on %d threads: load and analysis take %.2f times the libjpeg-turbo decode\n",
            int(photos().size()), QThread::idealThreadCount(), load->second / decode->second);
    benchmark::Shutdown();
    return 0;
}
