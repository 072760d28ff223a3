#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <set>

class BrowserDragMimeData;
class ImageBrowserView;
class QObject;

// Cell indexes of the browser, ascending.
using BrowserIndexSet = std::set<qint64>;

// What the thumbnail browser tells about the user's actions. Every method is
// optional: the defaults answer that they are not implemented (false or no
// value), and the browser then goes on as without a delegate.
class ImageBrowserViewDelegate {
public:
    virtual ~ImageBrowserViewDelegate() = default;

    // The selection changed; indexes is the browser's own selection.
    virtual bool imageBrowserSelectionDidChangeTo(ImageBrowserView* browser, const BrowserIndexSet& indexes)
    {
        (void)browser;
        (void)indexes;
        return false;
    }
    // The focus index changed (-1 = none).
    virtual bool imageBrowserFocusImageIndexDidChangeTo(ImageBrowserView* browser, qint64 index, qint64 from)
    {
        (void)browser;
        (void)index;
        (void)from;
        return false;
    }
    // A double click while a focus photo exists.
    virtual bool focusImageDoubleClickedInImageBrowser(ImageBrowserView* browser)
    {
        (void)browser;
        return false;
    }
    // Return or keypad Enter.
    virtual bool returnPressedInImageBrowser(ImageBrowserView* browser)
    {
        (void)browser;
        return false;
    }
    // Backspace or Delete.
    virtual bool deletePressedInImageBrowser(ImageBrowserView* browser)
    {
        (void)browser;
        return false;
    }
    // An internal drag moved the cells to the insertion index.
    virtual bool imageBrowserMovedIndexes(
        ImageBrowserView* browser, const BrowserIndexSet& indexes, qint64 toIndex)
    {
        (void)browser;
        (void)indexes;
        (void)toIndex;
        return false;
    }
    // An internal drag copied the cells to the insertion index.
    virtual bool imageBrowserCopiedIndexes(
        ImageBrowserView* browser, const BrowserIndexSet& indexes, qint64 toIndex)
    {
        (void)browser;
        (void)indexes;
        (void)toIndex;
        return false;
    }
    // A zoom gesture asks for this zoom factor (not clamped).
    virtual bool imageBrowserChangedZoomFactorTo(ImageBrowserView* browser, float zoomFactor)
    {
        (void)browser;
        (void)zoomFactor;
        return false;
    }
    // A rotate gesture turned past 45 degrees.
    virtual bool imageBrowserRotatedSelectedImages90ClockWise(ImageBrowserView* browser, bool clockwise)
    {
        (void)browser;
        (void)clockwise;
        return false;
    }
    // Whether a drag of the selected photos as files may start.
    virtual std::optional<bool> shouldDragPromisedFilesFromImageBrowser(ImageBrowserView* browser)
    {
        (void)browser;
        return std::nullopt;
    }
    // Writes the dragged photos as files into the directory and calls done with the
    // names of the files written there (empty when none were); false when not implemented.
    virtual bool namesOfPromisedFilesDroppedAtDestination(const QString& directory, ImageBrowserView* browser,
        std::function<void(const QStringList& names)> done)
    {
        (void)directory;
        (void)browser;
        (void)done;
        return false;
    }
    // The drop actions (Qt::DropActions as bits) offered outside the application.
    virtual std::optional<quint32> externalDraggingSourceOperationMaskForImageBrowser(
        ImageBrowserView* browser)
    {
        (void)browser;
        return std::nullopt;
    }
    // Adds the picture data of the dragged photos to the drag.
    virtual bool addDraggedPasteboardItemsForImageBrowser(
        ImageBrowserView* browser, BrowserDragMimeData* data)
    {
        (void)browser;
        (void)data;
        return false;
    }
    // The Copy command reached the browser.
    virtual bool copy(QObject* sender)
    {
        (void)sender;
        return false;
    }
};
