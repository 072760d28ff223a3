#pragma once
// What the browser tests share: photos with made-up thumbnails, a browser in a scroll
// area of a chosen size, and a delegate that records every call in order.

#include "documents/ImageObject.h"
#include "platform/defaults/UserDefaults.h"
#include "views/ImageBrowserView.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace browsertest {

inline QString indexes(const BrowserIndexSet& set)
{
    QStringList parts;
    for (qint64 i : set)
        parts << QString::number(i);
    return parts.join(',');
}

// Records each call as a short line: "sel 1,2", "focus 3 from -1", "double", ...
class RecordingDelegate : public ImageBrowserViewDelegate {
public:
    QStringList calls;
    bool allowDrag = true;

    bool imageBrowserSelectionDidChangeTo(ImageBrowserView*, const BrowserIndexSet& set) override
    {
        calls << "sel " + indexes(set);
        return true;
    }
    bool imageBrowserFocusImageIndexDidChangeTo(ImageBrowserView*, qint64 index, qint64 from) override
    {
        calls << QStringLiteral("focus %1 from %2").arg(index).arg(from);
        return true;
    }
    bool focusImageDoubleClickedInImageBrowser(ImageBrowserView*) override
    {
        calls << "double";
        return true;
    }
    bool returnPressedInImageBrowser(ImageBrowserView*) override
    {
        calls << "return";
        return true;
    }
    bool deletePressedInImageBrowser(ImageBrowserView*) override
    {
        calls << "delete";
        return true;
    }
    bool imageBrowserChangedZoomFactorTo(ImageBrowserView*, float zoom) override
    {
        calls << QStringLiteral("zoom %1").arg(double(zoom), 0, 'f', 2);
        return true;
    }
    bool imageBrowserRotatedSelectedImages90ClockWise(ImageBrowserView*, bool clockwise) override
    {
        calls << (clockwise ? "rotate cw" : "rotate ccw");
        return true;
    }
    std::optional<bool> shouldDragPromisedFilesFromImageBrowser(ImageBrowserView*) override
    {
        return allowDrag;
    }
};

// A photo whose thumbnails are the given picture (none when null).
inline ImageObjectPtr photo(const QString& path, const QImage& thumbnail = QImage())
{
    auto p = ImageObject::create(path);
    if (!thumbnail.isNull()) {
        const QImage flipped = thumbnail.mirrored(false, true);
        p->setFlippedOriginalThumbnail(flipped);
        p->setFlippedFinalThumbnail(flipped);
    }
    return p;
}

// A browser in a scroll area whose viewport has the given size, shown offscreen, with
// the user defaults in a temporary file.
class BrowserFixture {
public:
    explicit BrowserFixture(QSize viewport)
    {
        UserDefaults::standard().setStorageFile(m_dir.filePath(QStringLiteral("defaults.ini")));
        view = new ImageBrowserView;
        area.reset(view->embedInScrollArea());
        area->resize(viewport.width() + area->verticalScrollBar()->sizeHint().width(), viewport.height());
        area->show();
        QApplication::processEvents();
        area->resize(viewport.width() + (area->width() - area->viewport()->width()), viewport.height());
        QApplication::processEvents();
        view->setDelegate(&delegate);
    }
    ~BrowserFixture() { view->setDelegate(nullptr); }

    // count photos without thumbnails, named IMG_<i>.
    QList<ImageObjectPtr> photos(int count, const QImage& thumbnail = QImage()) const
    {
        QList<ImageObjectPtr> list;
        for (int i = 0; i < count; ++i)
            list << photo(m_dir.filePath(QStringLiteral("IMG_%1.JPG").arg(i)), thumbnail);
        return list;
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // The middle of a cell.
    QPoint centre(qint64 index) const { return view->cellRectForImageIndex(index).center().toPoint(); }

    QTemporaryDir m_dir;
    RecordingDelegate delegate;
    std::unique_ptr<QScrollArea> area;
    ImageBrowserView* view = nullptr;
};

} // namespace browsertest
