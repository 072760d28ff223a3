// Making the presets store at start-up (the built-in resource, the example
// user and export presets files and the last used export preset), and
// writing its files at quit, beside a plain read of the same files.
#include "platform/defaults/UserDefaults.h"
#include "presets/PresetsManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct StoreFixture {
    QTemporaryDir dir;
    QString support;
    StoreFixture()
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
        support = dir.filePath(QStringLiteral("data/Orvane/Glimmora"));
        QDir().mkpath(support);
        UserDefaults& defaults = UserDefaults::standard();
        defaults.setStorageFile(dir.filePath(QStringLiteral("defaults.conf")));
        defaults.setValue(QStringLiteral("userPresetsFile"), support + QStringLiteral("/UserPresets.glppr"));
        defaults.setValue(
            QStringLiteral("exportPresetsFile"), support + QStringLiteral("/ExportPresets.glepr"));
        defaults.setValue(QStringLiteral("presetAppliedToNewImagesIndexPath"), QStringLiteral("0.0"));
        // The first store seeds the files; the last used export preset is written at quit.
        PresetsManager().writePresetFiles();
    }
};

StoreFixture& fixture()
{
    static StoreFixture f;
    return f;
}

void BM_PresetsStoreStart(benchmark::State& state)
{
    fixture();
    for (auto _ : state) {
        PresetsManager store;
        benchmark::DoNotOptimize(store.userPresets().size());
    }
}
BENCHMARK(BM_PresetsStoreStart)->Unit(benchmark::kMicrosecond);

void BM_PresetsStoreWrite(benchmark::State& state)
{
    fixture();
    PresetsManager store;
    for (auto _ : state)
        store.writePresetFiles();
}
BENCHMARK(BM_PresetsStoreWrite)->Unit(benchmark::kMicrosecond);

void BM_PlainReadOfTheStoreFiles(benchmark::State& state)
{
    StoreFixture& f = fixture();
    const QStringList paths = { QStringLiteral(":/presets/PresetsUserBuiltIn.glppr"),
        f.support + QStringLiteral("/UserPresets.glppr"), f.support + QStringLiteral("/ExportPresets.glepr"),
        f.support + QStringLiteral("/LastExportPreset.glepr") };
    for (auto _ : state) {
        for (const QString& path : paths) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            QByteArray bytes = file.readAll();
            benchmark::DoNotOptimize(bytes);
        }
    }
}
BENCHMARK(BM_PlainReadOfTheStoreFiles)->Unit(benchmark::kMicrosecond);

} // namespace
