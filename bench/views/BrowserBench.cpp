// The thumbnail browser with 500 photos in a 1920 x 1080 viewport, offscreen: a full
// repaint with the scaled thumbnails cached beside the first (cold) paint of the same
// browser, a relayout on one zoom step, the first paint after it, and a scroll by one row.
#include "documents/ImageObject.h"
#include "platform/defaults/UserDefaults.h"
#include "support/BenchPhotos.h"
#include "views/ImageBrowserView.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kPhotos = 500;
const QSize kViewport(1920, 1080);

// 500 photos with distinct 400-pixel thumbnails made from the batch: each a copy of a
// batch photo's thumbnail (every third cut to 4:3) with a stripe of its own colour.
const QList<ImageObjectPtr>& benchPhotoObjects()
{
    static QTemporaryDir dir;
    static const QList<ImageObjectPtr> photos = [] {
        UserDefaults::standard().setStorageFile(dir.filePath(QStringLiteral("defaults.ini")));
        QList<QImage> bases;
        for (const QString& path : benchPhotos()) {
            QImageReader reader(path);
            const QSize size = reader.size();
            if (size.isEmpty())
                continue;
            reader.setScaledSize(size.scaled(400, 400, Qt::KeepAspectRatio));
            const QImage image = reader.read();
            if (!image.isNull())
                bases << image.convertToFormat(QImage::Format_RGB32);
        }
        QList<ImageObjectPtr> list;
        for (int k = 0; k < kPhotos && !bases.isEmpty(); ++k) {
            QImage thumb = bases[k % bases.size()];
            if (k % 3 == 2)
                thumb = thumb.copy(0, 0,
                    thumb.height() * 4 / 3 > thumb.width() ? thumb.width() : thumb.height() * 4 / 3,
                    thumb.height());
            else
                thumb = thumb.copy();
            {
                QPainter p(&thumb);
                p.fillRect(QRect(0, 0, thumb.width(), 6), QColor::fromHsv((k * 37) % 360, 200, 220));
            }
            auto photo = ImageObject::create(dir.filePath(QStringLiteral("IMG_%1.JPG").arg(k)));
            const QImage flipped = thumb.mirrored(false, true);
            photo->setFlippedOriginalThumbnail(flipped);
            photo->setFlippedFinalThumbnail(flipped);
            list << photo;
        }
        return list;
    }();
    return photos;
}

// A browser over the photos in a scroll area with a 1920 x 1080 viewport.
struct Browser {
    explicit Browser(float zoom)
    {
        view = new ImageBrowserView;
        area.reset(view->embedInScrollArea());
        area->resize(kViewport + QSize(area->verticalScrollBar()->sizeHint().width(), 0));
        area->show();
        area->resize(kViewport + QSize(area->width() - area->viewport()->width(), 0));
        view->setZoomFactor(zoom);
        view->setImages(benchPhotoObjects());
    }
    // Paints what the viewport shows, as a repaint of the whole visible part.
    void paint()
    {
        const QRect visible = view->visibleRect().toAlignedRect();
        QPainter painter(&target);
        view->render(&painter, QPoint(), QRegion(visible));
    }
    std::unique_ptr<QScrollArea> area;
    ImageBrowserView* view = nullptr;
    QImage target { kViewport, QImage::Format_ARGB32_Premultiplied };
};

float zoomOf(const benchmark::State& state)
{
    return float(state.range(0)) / 100.0f;
}

void BM_BrowserRepaintWarm(benchmark::State& state)
{
    if (benchPhotoObjects().size() < kPhotos) {
        state.SkipWithError("no bench photos");
        return;
    }
    Browser b(zoomOf(state));
    b.paint();
    for (auto _ : state)
        b.paint();
    state.counters["cells"] = double(b.view->grid().numColumns())
        * std::ceil(kViewport.height() / (b.view->grid().cellSize() + 1.0));
}

void BM_BrowserFirstPaintCold(benchmark::State& state)
{
    if (benchPhotoObjects().size() < kPhotos) {
        state.SkipWithError("no bench photos");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto b = std::make_unique<Browser>(zoomOf(state));
        state.ResumeTiming();
        b->paint();
        state.PauseTiming();
        b.reset();
        state.ResumeTiming();
    }
}

// One zoom step (0.1 of the range) back and forth: the relayout alone, and with the
// paint that follows it (both cell sizes cached after the first steps; the first paint
// at a size not seen before is the cold paint above).
void BM_BrowserZoomStep(benchmark::State& state, bool paint)
{
    if (benchPhotoObjects().size() < kPhotos) {
        state.SkipWithError("no bench photos");
        return;
    }
    const float zoom = zoomOf(state);
    Browser b(zoom);
    b.paint();
    bool up = true;
    for (auto _ : state) {
        b.view->setZoomFactor(up ? zoom + 0.1f : zoom);
        if (paint)
            b.paint();
        up = !up;
    }
}

void BM_BrowserScrollOneRow(benchmark::State& state)
{
    if (benchPhotoObjects().size() < kPhotos) {
        state.SkipWithError("no bench photos");
        return;
    }
    Browser b(zoomOf(state));
    QScrollBar* bar = b.area->verticalScrollBar();
    const int row = int(b.view->grid().cellSize() + b.view->grid().cellSpacingVert());
    // Warm the cache over the rows the scroll passes.
    for (int y = 0; y <= bar->maximum(); y += row) {
        bar->setValue(y);
        b.paint();
    }
    bar->setValue(0);
    int direction = 1;
    for (auto _ : state) {
        if (bar->value() + direction * row > bar->maximum() || bar->value() + direction * row < 0)
            direction = -direction;
        bar->setValue(bar->value() + direction * row);
        b.paint();
    }
}

} // namespace

BENCHMARK(BM_BrowserRepaintWarm)->Arg(30)->Arg(50)->Arg(80)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BrowserFirstPaintCold)->Arg(30)->Arg(50)->Arg(80)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_BrowserZoomStep, relayout, false)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_BrowserZoomStep, with_paint_of_cached_sizes, true)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BrowserScrollOneRow)->Arg(30)->Arg(50)->Arg(80)->Unit(benchmark::kMillisecond)->UseRealTime();
