// Costs of the batch machinery itself: the waiting-job array under the
// operating loop's access pattern, and the batch processor driving photos
// whose jobs do nothing, so that only queueing, the re-arm delay between
// passes and the reports to the GUI thread are measured.
#include "export/BatchProcessor.h"
#include "export/ThreadSafeMutableArray.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/SerialQueue.h"
#include "support/OffscreenBench.h"

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

// The operating loop's pass: count, read each index, remove the started ones.
void BM_ArrayPass(benchmark::State& state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        ThreadSafeMutableArray<int> array;
        for (int i = 0; i < n; ++i)
            array.pushObjectIfUnique(i);
        std::vector<quint64> started;
        for (quint64 i = 0; i < array.count(); ++i) {
            if (*array.objectAtIndex(i) % 2 == 0)
                started.push_back(i);
        }
        array.removeObjectsAtIndexes(std::move(started));
        benchmark::DoNotOptimize(array.count());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ArrayPass)->Arg(50)->Arg(500);

class NoOpPhoto : public BatchImage {
public:
    QString path() const override { return QString(); }
    bool isOriginalImageLoaded() const override { return true; }
    void loadImageFromDiskCompletionBlock(Completion completion) override { finish(std::move(completion)); }
    void processImageCompletionBlock(Completion completion) override { finish(std::move(completion)); }
    void applyTransformation(qint32, Completion completion) override { finish(std::move(completion)); }

private:
    void finish(Completion completion)
    {
        m_queue.async([completion = std::move(completion)] { completion(true); });
    }
    SerialQueue m_queue { QStringLiteral("com.orvane.processingSerialQueue") };
};

// Loads of photos whose jobs do nothing, with the limit as argument 1.
void BM_BatchOfNoOpLoads(benchmark::State& state)
{
    const int n = int(state.range(0));
    UserDefaults::standard().setValue("numberUsedProcessorCores", qint64(state.range(1)));
    BatchProcessor* processor = BatchProcessor::sharedBatchProcessor();
    QList<BatchImagePtr> photos;
    for (int i = 0; i < n; ++i)
        photos.append(std::make_shared<NoOpPhoto>());
    // Wakes the waiting loop below, which checks a flag that worker threads clear.
    QTimer wake;
    wake.start(1);
    for (auto _ : state) {
        processor->loadOriginalImages(photos);
        while (processor->isProcessing())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_BatchOfNoOpLoads)
    ->Args({ 100, 1 })
    ->Args({ 100, 4 })
    ->Args({ 100, 15 })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    OffscreenBenchApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    OffscreenBenchApplication::settle();
    return 0;
}
