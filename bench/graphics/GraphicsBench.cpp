// Bitmap functions on a 24-megapixel photo, beside the time to decode the same
// photo from its JPEG file in the same run.
#include "graphics/BitmapFunctions.h"
#include "graphics/BitmapTransforms.h"
#include "graphics/CropGeometry.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>

namespace {

// Times bitmap functions on one decoded photo held in a global, next to the decoding itself.
// main() has to prepare the globals first: it scales the source picture, writes it as a JPEG,
// stores the path and decodes the file. The decoding benchmark then reads that file again in each
// iteration, while the others pass the decoded image to one function each.
const char* kSourcePhoto = "/usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg";

QString g_photoPath;
QImage g_photo;

QImage decode()
{
    // A new reader for each call, so every decode starts again from the file.
    QImageReader reader(g_photoPath);
    return reader.read();
}

void Decode24MP(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(decode());
}

void ScaledToMaxSide400(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(CreateImageScaledToMaxSide(g_photo, 400, state.range(0) != 0));
}

void ResizedToHalfHighQuality(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(
            CreateResizedImage(g_photo.width() / 2.0, g_photo.height() / 2.0, g_photo, true));
}

void StraightenedCropped3Degrees(benchmark::State& state)
{
    // Computed once outside the timed loop. The angle is in degrees here but in radians in the
    // call below, where 3 degrees become about 0.052.
    const QRectF crop = MaxCropRectForAngle(QRectF(0, 0, g_photo.width(), g_photo.height()), 0, 3);
    for (auto _ : state)
        benchmark::DoNotOptimize(CreateStraightenedCroppedImage(3 * M_PI / 180, g_photo, crop));
}

void ImageRecord(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(CreateImageRecordFromCGImage(g_photo));
}

void RotatedBy90(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(CreateImageRotatedBy90(g_photo, true));
}

} // namespace

BENCHMARK(Decode24MP)->Unit(benchmark::kMillisecond);
BENCHMARK(ScaledToMaxSide400)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ResizedToHalfHighQuality)->Unit(benchmark::kMillisecond);
BENCHMARK(StraightenedCropped3Degrees)->Unit(benchmark::kMillisecond);
BENCHMARK(ImageRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(RotatedBy90)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Must be set before the application object is built, because Qt picks its platform plugin in
    // that constructor; no display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // A 6000 x 4000 JPEG made from a real photo, so decoding meets real image content.
    QTemporaryDir dir;
    const QImage source(kSourcePhoto);
    if (source.isNull() || !dir.isValid()) {
        std::fprintf(stderr, "cannot read %s\n", kSourcePhoto);
        return 1;
    }
    g_photoPath = dir.filePath("photo24mp.jpg");
    // Ignoring the aspect ratio stretches the source to exactly 6000 x 4000, which keeps the pixel
    // count at 24 million whatever its shape.
    source.scaled(6000, 4000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(g_photoPath, "JPEG", 90);
    // Decoded from the file just written, so the functions work on the same pixels that the
    // decoding benchmark produces. If the file could not be written, the image is null and main()
    // returns 1.
    g_photo = decode();
    if (g_photo.isNull())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
