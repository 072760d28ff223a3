/*
 * Sits between the thumbnail browser and the application model. What the user does in the browser
 * arrives through the delegate methods and is handed to the app controller, its array controller
 * or the main window; model changes come back through the connections made in setupKVO and are
 * applied to the browser. Zoom takes a loop through the user defaults: the zoom controls and the
 * browser's zoom requests write the stored value, and its change signal moves the browser. The app
 * controller has to be set before awakeFromNib, because setupKVO connects the photo signals only
 * if it is there and does nothing when called again while enabled.
 */
#include "views/ImageBrowserViewController.h"

#include "app/AppController.h"
#include "app/ImagesArrayController.h"
#include "app/MainWindowController.h"
#include "app/UndoManager.h"
#include "app/UndoNames.h"
#include "export/BatchProcessor.h"
#include "export/ExportEngine.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/foundation/FilePath.h"
#include "views/BrowserDragMimeData.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QScrollArea>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

const QString kZoomFactorKey = QStringLiteral("imageBrowserZoomFactor");
const QString kShowsFilenamesKey = QStringLiteral("imageBrowserShowsFilenames");
// One step of the zoom controls: a tenth of the range.
constexpr float kZoomStep = 0.1f;

// Narrowed to float so that the value can be compared directly with the browser's own float
// factor.
float storedZoomFactor()
{
    return float(UserDefaults::standard().doubleValue(kZoomFactorKey));
}

} // namespace

ImageBrowserViewController::ImageBrowserViewController(QObject* parent)
    : QObject(parent)
{
    // The default way to apply a rotation, used by the rotate gesture below. The list is rebuilt
    // because the batch processor takes its own pointer type for its elements.
    m_transform = [](const QList<ImageObjectPtr>& photos, qint32 transformation) {
        QList<BatchImagePtr> images(photos.begin(), photos.end());
        BatchProcessor::sharedBatchProcessor()->transformImages(images, transformation);
    };
}

ImageBrowserViewController::~ImageBrowserViewController()
{
    // The browser keeps its delegate as a plain pointer and can outlive this controller inside a
    // host widget. The pointer is therefore cleared here, but only if it still names this
    // controller.
    disableKVO();
    if (m_view && m_view->delegate() == this)
        m_view->setDelegate(nullptr);
    // A scroll area that nobody hosts goes with the controller.
    if (m_scrollArea && !m_scrollArea->parentWidget())
        delete m_scrollArea;
}

// Makes the browser on first use, inside a scroll area that owns it from then on. Whoever hosts
// the area takes it over; without a parent widget it is deleted by the destructor.
ImageBrowserView* ImageBrowserViewController::view()
{
    if (!m_view) {
        auto* view = new ImageBrowserView;
        m_scrollArea = view->embedInScrollArea();
        setView(view);
    }
    return m_view;
}

// Releases the old browser before taking the new one, so that two browsers never report to this
// controller at once. Null just detaches. Only the delegate is hooked up here; setupKVO hands over
// the photos and the stored zoom.
void ImageBrowserViewController::setView(ImageBrowserView* view)
{
    if (m_view && m_view->delegate() == this)
        m_view->setDelegate(nullptr);
    m_view = view;
    if (m_view)
        m_view->setDelegate(this);
}

AppController* ImageBrowserViewController::appController() const
{
    return m_appController;
}

void ImageBrowserViewController::setAppController(AppController* controller)
{
    m_appController = controller;
}

QAction* ImageBrowserViewController::showFilenamesMenuItem() const
{
    return m_miShowFilenames;
}

void ImageBrowserViewController::setShowFilenamesMenuItem(QAction* item)
{
    m_miShowFilenames = item;
}

void ImageBrowserViewController::setUndoManager(UndoManager* undoManager)
{
    m_undoManager = undoManager;
}

// The widget to place in a layout: the scroll area when there is one, since the browser lives
// inside it, else the bare browser.
QWidget* ImageBrowserViewController::browserWidget()
{
    ImageBrowserView* browser = view();
    if (QScrollArea* area = browser->enclosingScrollArea())
        return area;
    return browser;
}

// ---- life cycle

void ImageBrowserViewController::awakeFromNib()
{
    setupKVO();
    updateZoomButtonsState();
    ImageBrowserView* browser = view();
    browser->setShowFilenames(UserDefaults::standard().boolValue(kShowsFilenamesKey));
    browser->setIndicateUnprocessedImages(true);
    // The menu title is read from the browser's flag, so the stored setting has to be put into the
    // browser before this call.
    updateShowFilenamesControls();
    if (QScrollArea* area = browser->enclosingScrollArea())
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void ImageBrowserViewController::setupKVO()
{
    // A second run would connect each signal twice and every reaction would happen twice.
    // disableKVO clears the flag, after which the connections can be made again.
    if (m_kvoEnabled)
        return;
    ImageBrowserView* browser = view();
    // The binding: the browser takes the stored zoom now and on every later write.
    {
        // setZoomFactor writes the clamped value back to the defaults, so the guard is up around
        // it. The earlier value is restored instead of plain false, which keeps the guard of a
        // zoom change that is already under way.
        const bool moving = std::exchange(m_movingZoom, true);
        browser->setZoomFactor(storedZoomFactor());
        m_movingZoom = moving;
    }
    m_connections << connect(
        &UserDefaults::standard(), &UserDefaults::valueChanged, this, [this](const QString& key) {
            if (key == kZoomFactorKey)
                zoomFactorDefaultChanged();
        });
    if (m_appController) {
        ImagesArrayController* photos = m_appController->imagesArrayController();
        // The browser takes the array controller's one live collection now; later
        // changes of it keep the selection and the focus.
        browser->setImages(photos->arrangedObjects(), photos);
        // The model may be in the middle of a change when it tells: both reactions wait
        // one turn of the event loop, in the order the notifications came.
        m_connections << connect(photos, &ImagesArrayController::arrangedObjectsChanged, this,
            &ImageBrowserViewController::arrangedObjectsChanged, Qt::QueuedConnection);
        m_connections << connect(photos, &ImagesArrayController::selectionIndexesChanged, this,
            &ImageBrowserViewController::selectionIndexesChanged, Qt::QueuedConnection);
        // Not queued, unlike the two above: within the GUI thread it runs as soon as the focus
        // changes. It only recomputes a flag and leaves the browser's photos and selection alone.
        m_connections << connect(m_appController, &AppController::focusImageChanged, this,
            &ImageBrowserViewController::updateSingleFocusImageSelected);
    }
    m_kvoEnabled = true;
}

void ImageBrowserViewController::disableKVO()
{
    if (!m_kvoEnabled)
        return;
    for (const QMetaObject::Connection& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_kvoEnabled = false;
}

void ImageBrowserViewController::zoomFactorDefaultChanged()
{
    // The binding's way in: the browser follows the stored value unless the browser
    // itself (or this controller) is the writer.
    if (!m_movingZoom && m_view) {
        const float stored = storedZoomFactor();
        if (stored != m_view->zoomFactor()) {
            // The browser stores its clamped value while it zooms, which triggers this method
            // again. With 1.4 stored, it clamps to 1 and writes 1; the nested call sees the guard,
            // skips the browser and only updates the buttons. Without the guard the two would call
            // each other.
            m_movingZoom = true;
            m_view->setZoomFactor(stored);
            m_movingZoom = false;
        }
    }
    // Runs even when the browser was not moved, because the buttons depend on the stored value
    // alone.
    updateZoomButtonsState();
}

// ---- observations

QList<ImageObjectPtr> ImageBrowserViewController::arrangedPhotos() const
{
    return m_appController ? m_appController->imagesArrayController()->arrangedObjects()
                           : QList<ImageObjectPtr>();
}

void ImageBrowserViewController::arrangedObjectsChanged()
{
    if (!m_appController || !m_view)
        return;
    ImagesArrayController* controller = m_appController->imagesArrayController();
    const QList<ImageObjectPtr>& arranged = controller->arrangedObjects();
    // One live collection: the array controller stands for its identity.
    m_view->setImages(arranged, controller);
    const ImageObjectPtr focus = m_appController->focusImage();
    if (focus && !arranged.contains(focus)) {
        // Usually this reaches the model by way of the delegate: the index becomes -1,
        // imageBrowserFocusImageIndexDidChangeTo finds no photo for it and sets a null focus
        // photo.
        m_view->resetFocusImageIndex();
        // A browser that had no focus index left reports nothing; the photo is gone all the same.
        if (m_appController->focusImage() == focus)
            m_appController->setFocusImage(nullptr);
    }
    // While photos are shown one of them should have the focus, so the first takes over and
    // becomes the whole selection. This covers both the first photos added to an empty list and
    // the removal of the focus photo.
    if (!arranged.isEmpty() && !m_appController->focusImage()) {
        m_appController->setFocusImage(arranged.first());
        controller->setSelectionIndexes({ 0 });
    }
    // The browser can still hold an index when the model had no focus photo to check above. If the
    // index is already -1, this does nothing.
    if (arranged.isEmpty())
        m_view->resetFocusImageIndex();
}

void ImageBrowserViewController::selectionIndexesChanged()
{
    if (!m_appController || !m_view)
        return;
    const QList<qint64>& indexes = m_appController->imagesArrayController()->selectionIndexes();
    // With extend off, the model's indexes replace the browser's selection instead of adding to
    // it.
    m_view->selectIndexesExtend(BrowserIndexSet(indexes.begin(), indexes.end()), false);
}

// True only if exactly one cell is selected and it shows the focus photo. With selection {3} and
// the focus photo at 3 the result is true; with the focus photo at 5, or with selection {3, 4}, it
// is false.
void ImageBrowserViewController::updateSingleFocusImageSelected()
{
    if (!m_appController || !m_view)
        return;
    const BrowserIndexSet& selection = m_view->selectionIndexes();
    const QList<ImageObjectPtr> arranged = arrangedPhotos();
    const ImageObjectPtr focus = m_appController->focusImage();
    bool single = false;
    if (selection.size() == 1 && focus) {
        const qint64 index = *selection.begin();
        // The range is checked because the browser hears of model changes one event loop turn
        // later, so its selected index may lie past the end of a list that has just become
        // shorter.
        single = index >= 0 && index < arranged.size() && arranged[index] == focus;
    }
    m_appController->setIsSingleFocusImageSelected(single);
}

// ---- zoom and file names

void ImageBrowserViewController::zoomDidChange(QObject* sender)
{
    // Tag 1 means zoom in. Any other tag, a sender without one (which reads as 0) or a null sender
    // zooms out.
    const bool in = sender && sender->property("tag").toInt() == 1;
    zoomBy(in ? kZoomStep : -kZoomStep);
}

void ImageBrowserViewController::zoomBy(float step)
{
    // Only the stored value is changed; the browser follows through the change signal connected in
    // setupKVO. From 0.95 a step in gives 1.05, clamped to 1; from 0.04 a step out gives -0.06,
    // clamped to 0.
    UserDefaults::standard().setValue(kZoomFactorKey, std::clamp(storedZoomFactor() + step, 0.0f, 1.0f));
}

// Each signal goes out only when its flag flips. At 1 zooming in is disabled, at 0 zooming out,
// and anywhere between, such as 0.5, both are enabled.
void ImageBrowserViewController::updateZoomButtonsState()
{
    const float z = storedZoomFactor();
    if (m_zoomInControlsEnabled != (z < 1)) {
        m_zoomInControlsEnabled = z < 1;
        emit zoomInControlsEnabledChanged();
    }
    if (m_zoomOutControlsEnabled != (z > 0)) {
        m_zoomOutControlsEnabled = z > 0;
        emit zoomOutControlsEnabledChanged();
    }
}

// The title names what a click will do, not the present state, so shown names give "Hide".
QString ImageBrowserViewController::showFilenamesTitle(bool shown)
{
    return shown ? QStringLiteral("Hide filenames in Browser") : QStringLiteral("Show filenames in Browser");
}

void ImageBrowserViewController::showFilenamesClicked(QObject* sender)
{
    Q_UNUSED(sender);
    ImageBrowserView* browser = view();
    // The browser holds the current state: it is toggled first, then the menu title and the stored
    // setting are both taken from it.
    browser->setShowFilenames(!browser->showFilenames());
    updateShowFilenamesControls();
    UserDefaults::standard().setValue(kShowsFilenamesKey, browser->showFilenames());
}

void ImageBrowserViewController::updateShowFilenamesControls()
{
    if (m_miShowFilenames)
        m_miShowFilenames->setText(showFilenamesTitle(view()->showFilenames()));
}

// ---- the browser's delegate

bool ImageBrowserViewController::imageBrowserSelectionDidChangeTo(
    ImageBrowserView* browser, const BrowserIndexSet& indexes)
{
    Q_UNUSED(browser);
    if (!m_appController)
        return true;
    // The array controller gets the selection first, so the window refresh and the flag below meet
    // an updated model.
    m_appController->imagesArrayController()->setSelectionIndexes(
        QList<qint64>(indexes.begin(), indexes.end()));
    if (MainWindowController* window = m_appController->mainWindowController())
        window->refreshBrowserControls();
    updateSingleFocusImageSelected();
    return true;
}

bool ImageBrowserViewController::imageBrowserFocusImageIndexDidChangeTo(
    ImageBrowserView* browser, qint64 index, qint64 from)
{
    Q_UNUSED(browser);
    Q_UNUSED(from);
    if (!m_appController)
        return true;
    const QList<ImageObjectPtr> arranged = arrangedPhotos();
    // An index outside the list, including -1 for no focus, gives a null photo, which clears the
    // model's focus.
    const ImageObjectPtr photo = index >= 0 && index < arranged.size() ? arranged[index] : nullptr;
    // Photos are compared, not indexes, so a focus photo that only changed its position is not set
    // again.
    if (photo != m_appController->focusImage())
        m_appController->setFocusImage(photo);
    updateSingleFocusImageSelected();
    return true;
}

bool ImageBrowserViewController::focusImageDoubleClickedInImageBrowser(ImageBrowserView* browser)
{
    Q_UNUSED(browser);
    if (MainWindowController* window = m_appController ? m_appController->mainWindowController() : nullptr)
        window->showFinalImagePreview();
    return true;
}

bool ImageBrowserViewController::returnPressedInImageBrowser(ImageBrowserView* browser)
{
    return focusImageDoubleClickedInImageBrowser(browser);
}

bool ImageBrowserViewController::deletePressedInImageBrowser(ImageBrowserView* browser)
{
    Q_UNUSED(browser);
    if (m_appController)
        m_appController->removeSelectedImages(this);
    return true;
}

bool ImageBrowserViewController::imageBrowserMovedIndexes(
    ImageBrowserView* browser, const BrowserIndexSet& indexes, qint64 toIndex)
{
    Q_UNUSED(browser);
    // The browser's own list is not touched here; it is reloaded when the array controller reports
    // that its photos changed.
    if (m_appController)
        m_appController->moveIndexes(QList<qint64>(indexes.begin(), indexes.end()), toIndex);
    return true;
}

bool ImageBrowserViewController::imageBrowserCopiedIndexes(
    ImageBrowserView* browser, const BrowserIndexSet& indexes, qint64 toIndex)
{
    Q_UNUSED(browser);
    if (m_appController)
        m_appController->copyIndexes(QList<qint64>(indexes.begin(), indexes.end()), toIndex);
    return true;
}

bool ImageBrowserViewController::imageBrowserChangedZoomFactorTo(ImageBrowserView* browser, float zoomFactor)
{
    Q_UNUSED(browser);
    // Unclamped: the browser clamps the value when it comes back and stores that.
    UserDefaults::standard().setValue(kZoomFactorKey, zoomFactor);
    return true;
}

bool ImageBrowserViewController::imageBrowserRotatedSelectedImages90ClockWise(
    ImageBrowserView* browser, bool clockwise)
{
    Q_UNUSED(browser);
    if (!m_appController)
        return true;
    // Rotates the photos the app controller names for batch adjustment, not indexes passed by the
    // browser. When there are none, no undo step is registered either.
    const QList<ImageObjectPtr> photos = m_appController->activeImagesForBatchAdjustment();
    if (photos.isEmpty())
        return true;
    // 1 turns clockwise, 2 counter-clockwise. The same number picks the undo name from the table,
    // so the codes and the table's order have to stay in step.
    const qint32 transformation = clockwise ? 1 : 2;
    m_transform(photos, transformation);
    if (m_undoManager)
        m_undoManager->registerTransformation(
            QString::fromLatin1(UndoNames::kTransformation[transformation]), photos, transformation);
    return true;
}

std::optional<bool> ImageBrowserViewController::shouldDragPromisedFilesFromImageBrowser(
    ImageBrowserView* browser)
{
    Q_UNUSED(browser);
    return true;
}

std::optional<quint32> ImageBrowserViewController::externalDraggingSourceOperationMaskForImageBrowser(
    ImageBrowserView* browser)
{
    Q_UNUSED(browser);
    // Drops outside the browser are offered as copies only, so a destination is not invited to
    // move the photos.
    return quint32(Qt::CopyAction);
}

bool ImageBrowserViewController::addDraggedPasteboardItemsForImageBrowser(
    ImageBrowserView* browser, BrowserDragMimeData* data)
{
    Q_UNUSED(browser);
    if (!m_appController || !data)
        return true;
    // Only the last selected photo's picture is offered, and made when asked for.
    const QList<ImageObjectPtr> selected = m_appController->selectedImages();
    if (selected.isEmpty() || !selected.last())
        return true;
    const ImageObjectPtr& photo = selected.last();
    // The capture copies the pointer, not the reference, so it stays valid after the local list is
    // gone. The picture is generated on request and shows the photo as it is then, unlike in copy
    // below.
    data->setImageSource([photo] { return photo->generatePasteboardImage(); });
    return true;
}

bool ImageBrowserViewController::namesOfPromisedFilesDroppedAtDestination(
    const QString& directory, ImageBrowserView* browser, std::function<void(const QStringList& names)> done)
{
    Q_UNUSED(browser);
    // Without an app controller the list is empty, and the export then answers with no names, so
    // the callback still gets its reply.
    exportPhotosIntoDirectory(m_appController ? m_appController->selectedImages() : QList<ImageObjectPtr>(),
        directory, std::move(done));
    return true;
}

// Exports the photos and reports the names of the files that were really written, relative to the
// directory. The callback is also called, with an empty list, when there is nothing to export or
// another export is running.
void ImageBrowserViewController::exportPhotosIntoDirectory(const QList<ImageObjectPtr>& photos,
    const QString& directory, std::function<void(const QStringList& names)> done)
{
    ExportEngine& engine = ExportEngine::sharedExportEngine();
    if (photos.isEmpty()) {
        done({});
        return;
    }
    // The engine runs one export at a time: during another one it refuses this one
    // with its own alert, and the destination gets no files.
    if (engine.isExportInProgress()) {
        engine.exportImages(photos, directory, nullptr);
        done({});
        return;
    }
    // The names are settled before the export starts putting files into the same directory.
    const QStringList names = engine.uniqueOutputFilenamesForImages(photos, directory);
    engine.exportImages(photos, directory,
        [directory, names, done](const QMap<QString, QString>& outputFileMap, const QStringList&) {
            // The map's keys are output paths. Both sides are cleaned before comparing, so
            // "/out//a.jpg" matches "/out/a.jpg". If a.jpg and b.jpg were expected and only a.jpg
            // was written, the callback gets just a.jpg; the order of the expected names is kept.
            QSet<QString> written;
            for (auto it = outputFileMap.keyBegin(); it != outputFileMap.keyEnd(); ++it)
                written.insert(QDir::cleanPath(*it));
            QStringList delivered;
            for (const QString& name : names)
                if (written.contains(QDir::cleanPath(FilePath::appendingPathComponent(directory, name))))
                    delivered << name;
            done(delivered);
        });
}

bool ImageBrowserViewController::copy(QObject* sender)
{
    Q_UNUSED(sender);
    if (!m_appController || !m_view || m_view->selectionIndexes().empty())
        return true;
    const QList<ImageObjectPtr> photos = m_appController->selectedImages();
    // The clipboard picture comes from the first selected photo, whereas a drag offers the last
    // one.
    if (photos.isEmpty() || !photos.first())
        return true;
    auto* data = new BrowserDragMimeData;
    // The picture as it is now; it is encoded only when a paste asks for it.
    const QImage picture = photos.first()->generatePasteboardImage();
    if (!picture.isNull())
        data->setImageSource([picture] { return picture; });
    // Several photos are also offered as files; a single one is offered as a picture only.
    if (photos.size() > 1) {
        // The list is captured by value, so a later paste exports the photos selected at the time
        // of copying, whatever is selected by then. The controller itself is not captured, so the
        // exporter does not depend on its lifetime.
        data->setFileExporter([photos](std::function<void(const QStringList&)> done) {
            const QString folder = BrowserDragMimeData::makeExportFolder();
            if (folder.isEmpty()) {
                done({});
                return;
            }
            // The export reports bare names, but the exporter has to answer with full paths, so
            // the folder is put in front of each.
            exportPhotosIntoDirectory(photos, folder, [folder, done](const QStringList& names) {
                QStringList paths;
                for (const QString& name : names)
                    paths << QDir(folder).filePath(name);
                done(paths);
            });
        });
    }
    // The clipboard takes ownership of the data, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    return true;
}
