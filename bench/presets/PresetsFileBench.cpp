// Reading and writing a presets file of 500 processing presets, beside a plain
// read of the same bytes.
#include "presets/ProcessingPreset.h"
#include "presets/XMLPreset.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A preset element wrapping the processing element, as the presets files hold it.
class WrappedPreset : public ProcessingPreset {
public:
    // Hides the base class's static function of the same name; a template given WrappedPreset as
    // its argument picks up this version, which steps down into the "processing" child first.
    static XMLPresetPtr createPresetFromXMLElement(XMLParser::Element* e)
    {
        return ProcessingPreset::createPresetFromXMLElement(e->findSubElement("processing"));
    }
    // The base output goes one level deeper, between the opening and closing "preset" tags,
    // mirroring the nesting that createPresetFromXMLElement unwraps.
    void appendPresetToXML(QString& xml, unsigned level) const override
    {
        appendTag(QStringLiteral("preset"), false, xml, level);
        ProcessingPreset::appendPresetToXML(xml, level + 1);
        appendTag(QStringLiteral("preset"), true, xml, level);
    }
};

PresetsTree makeTree()
{
    PresetsTree tree;
    for (int i = 0; i < 500; ++i) {
        auto p = std::make_shared<WrappedPreset>();
        p->configureFullAuto();
        // The differing periods vary the presets: i = 149 gives exposure 49, contrast -49,
        // saturation 149 and crop "3 x 2".
        p->setExposure(i % 100);
        p->setContrast(-(i % 50));
        p->setSaturation(i % 150);
        p->setCropAspectRatio(QStringLiteral("%1 x 2").arg(i % 7 + 1));
        tree.append(p);
    }
    return tree;
}

// Members initialise in declaration order, so dir must stay ahead of path, and both are ready
// before the constructor body writes the file.
struct Fixture {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("presets.xml"));
    PresetsTree tree = makeTree();
    Fixture() { XMLPreset::writePresets<ProcessingPreset>(tree, path, "userPresets", 1.0f); }
};

Fixture& fixture()
{
    // Built on the first call, which each benchmark makes ahead of its loop, so making the tree
    // and file is not timed.
    static Fixture f;
    return f;
}

void BM_ReadPresetsFile(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        int code = 0;
        auto tree = XMLPreset::readPresetsFromFile<WrappedPreset>(f.path, &code, "userPresets", 1.0f);
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(state.iterations() * QFile(f.path).size());
}
BENCHMARK(BM_ReadPresetsFile)->Unit(benchmark::kMillisecond);

void BM_WritePresetsFile(benchmark::State& state)
{
    Fixture& f = fixture();
    // A separate file keeps the one the read benchmarks use unchanged.
    const QString out = f.dir.filePath(QStringLiteral("out.xml"));
    for (auto _ : state)
        benchmark::DoNotOptimize(XMLPreset::writePresets<ProcessingPreset>(f.tree, out, "userPresets", 1.0f));
}
BENCHMARK(BM_WritePresetsFile)->Unit(benchmark::kMillisecond);

void BM_PlainReadOfTheSameFile(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        QFile file(f.path);
        file.open(QIODevice::ReadOnly);
        QByteArray bytes = file.readAll();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_PlainReadOfTheSameFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
