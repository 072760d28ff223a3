#pragma once

#include "views/ImageBrowserView.h"
#include "views/ImageBrowserViewDelegate.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>

class AppController;
class QAction;
class QScrollArea;
class UndoManager;

// The controller of the thumbnail browser: it feeds the browser the arranged photos
// and the selection of the application controller's images array controller, passes
// the user's actions in the browser on to the model, keeps the browser's zoom and the
// user default "imageBrowserZoomFactor" in step, and drives the zoom controls and the
// menu item that shows or hides file names. GUI thread only.
class ImageBrowserViewController : public QObject, public ImageBrowserViewDelegate {
    Q_OBJECT
    Q_PROPERTY(bool zoomInControlsEnabled READ zoomInControlsEnabled NOTIFY zoomInControlsEnabledChanged)
    Q_PROPERTY(bool zoomOutControlsEnabled READ zoomOutControlsEnabled NOTIFY zoomOutControlsEnabledChanged)

public:
    explicit ImageBrowserViewController(QObject* parent = nullptr);
    ~ImageBrowserViewController() override;

    // The browser view (non-owning; made in a scroll area of its own on first use
    // unless one was set).
    ImageBrowserView* view();
    void setView(ImageBrowserView* view);
    ImageBrowserView* browser() { return view(); }
    // What the main window puts into its browser area: the scroll area around the
    // browser, or the browser itself when it has none.
    QWidget* browserWidget();

    // Outlets, set before awakeFromNib (non-owning).
    AppController* appController() const;
    void setAppController(AppController* controller);
    QAction* showFilenamesMenuItem() const;
    void setShowFilenamesMenuItem(QAction* item);
    // Where the rotate gesture registers its undo step; none: no step.
    void setUndoManager(UndoManager* undoManager);
    // Where turns of photos go: the shared batch processor unless replaced (tests
    // record them instead).
    using TransformSink = std::function<void(const QList<ImageObjectPtr>&, qint32)>;
    void setTransformSink(TransformSink sink) { m_transform = std::move(sink); }

    // Connects the browser to the model once the outlets are set: the observations,
    // the zoom controls, the file-name switch from "imageBrowserShowsFilenames", the
    // processing overlay, and the scroll bar that is always shown.
    void awakeFromNib();
    // The zoom binding and the observations of the defaults and the array controller;
    // disableKVO removes them and may be called again.
    void setupKVO();
    void disableKVO();
    bool kvoEnabled() const { return m_kvoEnabled; }

    // Zoom controls: the sender's "tag" 1 zooms in by 0.1, any other tag out.
    Q_INVOKABLE void zoomDidChange(QObject* sender);
    void zoomBy(float step);
    void updateZoomButtonsState();
    bool zoomInControlsEnabled() const { return m_zoomInControlsEnabled; }
    bool zoomOutControlsEnabled() const { return m_zoomOutControlsEnabled; }

    // The "Show filenames in Browser" / "Hide filenames in Browser" item.
    Q_INVOKABLE void showFilenamesClicked(QObject* sender);
    void updateShowFilenamesControls();
    static QString showFilenamesTitle(bool shown);

    // ImageBrowserViewDelegate
    bool imageBrowserSelectionDidChangeTo(ImageBrowserView* browser, const BrowserIndexSet& indexes) override;
    bool imageBrowserFocusImageIndexDidChangeTo(
        ImageBrowserView* browser, qint64 index, qint64 from) override;
    bool focusImageDoubleClickedInImageBrowser(ImageBrowserView* browser) override;
    bool returnPressedInImageBrowser(ImageBrowserView* browser) override;
    bool deletePressedInImageBrowser(ImageBrowserView* browser) override;
    bool imageBrowserMovedIndexes(
        ImageBrowserView* browser, const BrowserIndexSet& indexes, qint64 toIndex) override;
    bool imageBrowserCopiedIndexes(
        ImageBrowserView* browser, const BrowserIndexSet& indexes, qint64 toIndex) override;
    bool imageBrowserChangedZoomFactorTo(ImageBrowserView* browser, float zoomFactor) override;
    bool imageBrowserRotatedSelectedImages90ClockWise(ImageBrowserView* browser, bool clockwise) override;
    std::optional<bool> shouldDragPromisedFilesFromImageBrowser(ImageBrowserView* browser) override;
    std::optional<quint32> externalDraggingSourceOperationMaskForImageBrowser(
        ImageBrowserView* browser) override;
    bool addDraggedPasteboardItemsForImageBrowser(
        ImageBrowserView* browser, BrowserDragMimeData* data) override;
    bool namesOfPromisedFilesDroppedAtDestination(const QString& directory, ImageBrowserView* browser,
        std::function<void(const QStringList& names)> done) override;
    // Edit > Copy in the browser: the first selected photo's picture on the clipboard,
    // and for two or more photos their files, written when a paste first asks for them.
    bool copy(QObject* sender) override;

    // Exports the photos with the default configuration into the directory and calls
    // done with the names written there, in the photos' order; at once with no names
    // when another export is running.
    static void exportPhotosIntoDirectory(const QList<ImageObjectPtr>& photos, const QString& directory,
        std::function<void(const QStringList& names)> done);

signals:
    void zoomInControlsEnabledChanged();
    void zoomOutControlsEnabledChanged();

private:
    void zoomFactorDefaultChanged();
    void arrangedObjectsChanged();
    void selectionIndexesChanged();
    void updateSingleFocusImageSelected();
    QList<ImageObjectPtr> arrangedPhotos() const;

    QPointer<AppController> m_appController;
    QPointer<QAction> m_miShowFilenames;
    QPointer<UndoManager> m_undoManager;
    QPointer<ImageBrowserView> m_view;
    QPointer<QScrollArea> m_scrollArea; // made with the view, owned by whoever hosts it
    bool m_kvoEnabled = false;
    bool m_zoomInControlsEnabled = false;
    bool m_zoomOutControlsEnabled = false;
    // Set while the controller moves a zoom value one way, so the echo is not sent back.
    bool m_movingZoom = false;
    QList<QMetaObject::Connection> m_connections;
    TransformSink m_transform;
};
