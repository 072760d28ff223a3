// Reading the property dictionary of the mate-backgrounds photos, and writing a
// dictionary into a freshly encoded JPEG, beside decoding the same photos with
// libjpeg-turbo, so the metadata's share of a load and an export can be seen.
#include "platform/imageio/ImagePropertyIO.h"
#include "platform/imageio/ImagePropertyKeys.h"
#include "support/BenchPhotos.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <benchmark/benchmark.h>
#include <turbojpeg.h>
#include <vector>

namespace IP = ImageProperty;

namespace {

// Measures metadata work and pixel work separately, so that their times can be set side by side.
// Reading goes through file paths and so includes opening each file, while the decode it is
// compared with works on bytes loaded before its loop. The two export benchmarks encode the same
// flat picture through one helper, so the difference between their times is the cost of writing
// the dictionary. Without bench photos the batch loops have nothing to do, and the export
// dictionary holds just the fixed entries.
void BM_ReadPropertiesOfBatch(benchmark::State& state)
{
    for (auto _ : state) {
        for (const QString& path : benchPhotos()) {
            QVariantMap properties;
            benchmark::DoNotOptimize(ImagePropertyIO::readFile(path, properties));
        }
    }
    state.counters["photos"] = benchPhotos().size();
}
BENCHMARK(BM_ReadPropertiesOfBatch)->Unit(benchmark::kMillisecond);

void BM_DecodeBatchForComparison(benchmark::State& state)
{
    // A file that cannot be opened is left out, so fewer files may be decoded than the photos
    // counter of the read benchmark says.
    std::vector<QByteArray> files;
    for (const QString& path : benchPhotos()) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            files.push_back(f.readAll());
        }
    }
    tjhandle handle = tjInitDecompress();
    // Shared by all photos: a vector keeps its capacity when it shrinks, so after the largest
    // photo no further allocation is needed.
    std::vector<unsigned char> pixels;
    for (auto _ : state) {
        for (const QByteArray& file : files) {
            int width = 0, height = 0, subsampling = 0, colorspace = 0;
            const auto* data = reinterpret_cast<const unsigned char*>(file.constData());
            if (tjDecompressHeader3(handle, data, static_cast<unsigned long>(file.size()), &width, &height,
                    &subsampling, &colorspace)
                != 0) {
                // Without a header there is no size for the buffer, so the file is passed over.
                continue;
            }
            // Four bytes per RGBA pixel. The cast comes first so that the product is not computed
            // in int: 30000 x 20000 x 4 is 2,400,000,000, beyond a 32-bit int.
            pixels.resize(static_cast<size_t>(width) * height * 4);
            // A pitch of 0 tells libjpeg-turbo that rows are packed, width x 4 bytes each, which
            // is just what the buffer holds.
            tjDecompress2(handle, data, static_cast<unsigned long>(file.size()), pixels.data(), width, 0,
                height, TJPF_RGBA, 0);
            benchmark::DoNotOptimize(pixels.data());
        }
    }
    tjDestroy(handle);
}
BENCHMARK(BM_DecodeBatchForComparison)->Unit(benchmark::kMillisecond);

// A 2000 x 1500 export: the encode alone, and the encode with its metadata written.
QByteArray encodedExport(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// Starts from the first bench photo's own properties. Each insert then replaces a whole entry: the
// photo's TIFF, Exif, IPTC and GPS dictionaries are not merged with the ones below, while its
// other keys stay.
QVariantMap exportProperties()
{
    QVariantMap p;
    if (!benchPhotos().isEmpty()) {
        ImagePropertyIO::readFile(benchPhotos().first(), p);
    }
    p.insert(IP::Orientation, 1);
    p.insert(IP::TiffDictionary,
        QVariantMap { { IP::Tiff::Software, QStringLiteral("Glimmora") },
            { IP::Tiff::Artist, QStringLiteral("Ann Smith") }, { IP::Tiff::Orientation, 1 } });
    p.insert(IP::ExifDictionary,
        QVariantMap { { IP::Exif::ExposureTime, 0.004 }, { IP::Exif::FNumber, 2.8 },
            { IP::Exif::IsoSpeedRatings, QVariantList { 400 } } });
    p.insert(IP::IptcDictionary,
        QVariantMap { { IP::Iptc::Byline, QVariantList { QStringLiteral("Ann Smith") } },
            { IP::Iptc::Headline, QStringLiteral("Tower") },
            { IP::Iptc::CreatorContactInfo,
                QVariantMap { { IP::Contact::Emails, QStringLiteral("a@b.org") } } } });
    p.insert(IP::GpsDictionary,
        QVariantMap { { IP::Gps::Latitude, 48.8584 }, { IP::Gps::LatitudeRef, QStringLiteral("N") } });
    return p;
}

void BM_EncodeExport(benchmark::State& state)
{
    QImage image(2000, 1500, QImage::Format_RGB32);
    image.fill(QColor(90, 140, 200));
    for (auto _ : state) {
        benchmark::DoNotOptimize(encodedExport(image));
    }
}
BENCHMARK(BM_EncodeExport)->Unit(benchmark::kMillisecond);

void BM_EncodeExportWithMetadata(benchmark::State& state)
{
    QImage image(2000, 1500, QImage::Format_RGB32);
    image.fill(QColor(90, 140, 200));
    const QVariantMap properties = exportProperties();
    for (auto _ : state) {
        // Encoded anew in each pass, so the write never starts from bytes that already carry the
        // dictionary.
        QByteArray bytes = encodedExport(image);
        benchmark::DoNotOptimize(ImagePropertyIO::writeIntoEncoded(bytes, properties));
    }
}
BENCHMARK(BM_EncodeExportWithMetadata)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while the application object is constructed, so this must come
    // before it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
