/*
 * Drives the preview area: it builds the view with its layout, zoom and sync controls, creates one
 * or two image views for the chosen layout and acts as their delegate. Changes in the focused
 * photo arrive as queued signals and mostly end in refresh(), which gathers them into one pass
 * that hands each view its picture. In fast preview only the visible part is cut out, given to a
 * job and processed after a short timer; a generation number and the photo's version decide
 * whether a result is still wanted. In crop mode the delegate calls write the rectangle and angle
 * to the focused photo and record one undo step per gesture. awakeFromNib() must follow
 * construction, since it restores the layout and starts observing.
 */
#include "views/ImageViewController.h"

#include "app/AppController.h"
#include "app/AppDelegate.h"
#include "app/MainWindowController.h"
#include "app/UndoManager.h"
#include "app/UndoNames.h"
#include "documents/ImageMetadata.h"
#include "platform/defaults/UserDefaults.h"
#include "presets/ImageSettings.h"
#include "presets/ProcessingPreset.h"
#include "views/ImageView.h"
#include "views/ImageViewFast.h"

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWhatsThis>
#include <QWidget>
#include <cmath>
#include <mutex>

namespace {

const QString kPreviewLayout = QStringLiteral("previewLayout");
const QString kSyncPreviewZoomedPositions = QStringLiteral("syncPreviewZoomedPositions");
const QString kSelectAnImage = QStringLiteral("Select an image to preview");
const QString kLoading = QStringLiteral("Loading\u2026");
const QString kProcessing = QStringLiteral("Processing\u2026");

// Delays before the visible part is processed. Each request restarts the same timer, so moves that
// come every 20 ms cause no work until 100 ms after the last one.
constexpr int kReprocessAfterChangeMs = 10;
constexpr int kReprocessAfterMoveMs = 100;

// Compares by identity, not by pixels: a copy that shares its data is the same, a separately made
// picture with equal pixels is not, and two null pictures are equal. Callers use it to avoid a
// needless setImage(), which on a different picture drops the view's caches and mouse state.
bool sameImage(const QImage& a, const QImage& b)
{
    return a.isNull() == b.isNull() && a.cacheKey() == b.cacheKey();
}

// The number a button or action carries as its "tag" property; -1 for no sender or no tag, which
// zoomByTag() takes as no change of zoom.
int tagOf(QObject* sender)
{
    if (!sender)
        return -1;
    const QVariant tag = sender->property("tag");
    return tag.isValid() ? tag.toInt() : -1;
}

// A missing number counts as 0 degrees, so an unset angle and an angle of 0 compare as equal in
// the undo check.
double degreesOf(const Number& n)
{
    return n ? n->toDouble() : 0.0;
}

// The processing values with sharpening and both noise reductions left out, as the
// preview does while the picture is shown reduced.
void leaveOutDetail(ProcessingPresetValues& values)
{
    values.sharpeningConfiguration = ProcessingConfigurationManual;
    values.sharpening = 0;
    values.luminanceNoiseConfiguration = ProcessingConfigurationManual;
    values.luminanceNoise = 0;
    values.colorNoiseConfiguration = ProcessingConfigurationManual;
    values.colorNoise = 0;
}

} // namespace

// The job has to exist before any call of cleanImageProcessor(), which uses it without a check. No
// image view is made here; that waits for the first setPreviewLayout().
ImageViewController::ImageViewController(AppController* appController, QObject* parent)
    : QObject(parent)
    , m_appController(appController)
{
    // Without a controller from the caller the application's own is taken. It can still be null,
    // so focusImage() and mainWindowController() check it at each call.
    if (!m_appController && AppDelegate::shared())
        m_appController = AppDelegate::shared()->appController();
    m_reprocessTimer.setSingleShot(true);
    m_reprocessTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_reprocessTimer, &QTimer::timeout, this, [this] {
        stopReprocessTimer();
        reprocessShownImagePart();
    });
    m_job = new FastPreviewJob(this);
    // Queued, so a result may be delivered after the part or the settings have changed;
    // shownImagePartProcessed() sorts out those that come too late.
    connect(m_job, &FastPreviewJob::partProcessed, this, &ImageViewController::shownImagePartProcessed,
        Qt::QueuedConnection);
    buildView();
}

// Takes things down from the outside in: first the photo's signals, then the timer and the job,
// then the image views with their delegate cleared, and last the widget that contained them. No
// view can then call back into a half-destroyed controller.
ImageViewController::~ImageViewController()
{
    disableKVO();
    stopReprocessTimer();
    cleanImageProcessor();
    removeImageViews();
    delete m_view.data();
}

// Restores the stored layout and sync setting, then starts observing. setupKVO() comes last, so
// the first refresh finds the views in place.
void ImageViewController::awakeFromNib()
{
    bool ok = false;
    int layout = UserDefaults::standard().value(kPreviewLayout).toInt(&ok);
    // A stored layout that is no layout reads as the comparison.
    if (!ok || layout < 0 || layout > 2)
        layout = PreviewLayoutComparison;
    setPreviewLayout(layout);
    // Needed even though setPreviewLayout() also updates the controls: when the stored layout
    // equals the current one it returns early and the buttons would stay unchecked.
    updateLayoutControls();
    const QVariant sync = UserDefaults::standard().value(kSyncPreviewZoomedPositions);
    // Sync is on when nothing has been stored yet. The call also writes the value back to the
    // defaults.
    setSyncPreviews(sync.isValid() ? sync.toBool() : true);
    setupKVO();
}

// ---- The view and its controls ----

void ImageViewController::buildView()
{
    m_view = new QWidget;
    m_view->setObjectName("previewArea");
    auto* column = new QVBoxLayout(m_view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_contentView = new QWidget(m_view);
    m_contentView->setObjectName("previewContent");
    // The image views are placed by hand and not by a Qt layout, so the filter watches for size
    // changes of their container.
    m_contentView->installEventFilter(this);
    column->addWidget(m_contentView, 1);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 0, 4, 2);
    column->addLayout(bar);

    m_layoutButtons = new QButtonGroup(m_view);
    m_layoutButtons->setExclusive(true);
    m_layoutActionGroup = new QActionGroup(m_view);
    m_layoutActionGroup->setExclusive(true);
    const char* names[3] = { "Comparison", "Final", "Original" };
    for (int i = 0; i < 3; ++i) {
        auto* button = new QToolButton(m_view);
        button->setText(tr(names[i]));
        button->setCheckable(true);
        // The index serves as tag, as button id and as layout number; the three must stay equal,
        // because updateLayoutControls() looks buttons up by layout.
        button->setProperty("tag", i);
        m_layoutButtons->addButton(button, i);
        bar->addWidget(button);
        auto* action = new QAction(tr(names[i]), m_layoutActionGroup);
        action->setCheckable(true);
        action->setProperty("tag", i);
        connect(action, &QAction::triggered, this, [this, action] { previewLayoutDidChange(action); });
        m_layoutActions << action;
    }
    // idClicked comes only from a click and not from setChecked(), so updateLayoutControls() can
    // set the buttons without starting another layout change. The same holds for triggered of the
    // actions.
    connect(m_layoutButtons, &QButtonGroup::idClicked, this,
        [this](int) { previewLayoutDidChange(m_layoutButtons); });
    bar->addStretch(1);

    const char* zoomTexts[4] = { "\u2212", "+", "1:1", "Fit" };
    const char* zoomTips[4] = { "Zoom Out", "Zoom In", "Actual Pixels", "Fit in Window" };
    for (int tag = 0; tag < 4; ++tag) {
        auto* button = new QToolButton(m_view);
        button->setText(zoomTexts[tag]);
        button->setToolTip(tr(zoomTips[tag]));
        // The order of the texts has to match the cases in zoomByTag(): 0 out, 1 in, 2 actual
        // pixels, 3 fit.
        button->setProperty("tag", tag);
        // Disabled until updateZoomControls() finds a state that differs from the stored one and
        // announces it.
        button->setEnabled(false);
        connect(button, &QToolButton::clicked, this, [this, button] { zoomDidChange(button); });
        m_zoomButtons[tag] = button;
        bar->addWidget(button);
    }
    connect(this, &ImageViewController::zoomControlsChanged, this, [this] {
        m_zoomButtons[0]->setEnabled(m_zoomOutControlsEnabled);
        m_zoomButtons[1]->setEnabled(m_zoomInControlsEnabled);
        m_zoomButtons[2]->setEnabled(m_actualPixelsControlsEnabled);
        m_zoomButtons[3]->setEnabled(m_fitImageControlsEnabled);
    });

    m_buttonSyncPreviews = new QToolButton(m_view);
    m_buttonSyncPreviews->setText(tr("Sync"));
    m_buttonSyncPreviews->setToolTip(tr("Keep both previews at the same position"));
    m_buttonSyncPreviews->setCheckable(true);
    m_buttonSyncPreviews->setChecked(m_syncPreviews);
    // Connected after the initial setChecked(), so building the bar writes no default. Later the
    // button and the property update each other; the loop ends because setChecked() with an
    // unchanged state emits no toggled.
    connect(m_buttonSyncPreviews, &QToolButton::toggled, this, &ImageViewController::setSyncPreviews);
    connect(this, &ImageViewController::syncPreviewsChanged, this,
        [this] { m_buttonSyncPreviews->setChecked(m_syncPreviews); });
    bar->addWidget(m_buttonSyncPreviews);

    m_buttonQuickHelp = new QToolButton(m_view);
    m_buttonQuickHelp->setText("?");
    QFile help(":/help/Help-ImageView.html");
    // If the resource can't be opened the button stays, with an empty help text.
    const QString helpText = help.open(QIODevice::ReadOnly) ? QString::fromUtf8(help.readAll()) : QString();
    m_buttonQuickHelp->setWhatsThis(helpText);
    m_buttonQuickHelp->setToolTip(helpText);
    connect(m_buttonQuickHelp, &QToolButton::clicked, this, [this, helpText] {
        QWhatsThis::showText(m_buttonQuickHelp->mapToGlobal(QPoint(0, 0)), helpText, m_buttonQuickHelp);
    });
    bar->addWidget(m_buttonQuickHelp);
}

bool ImageViewController::eventFilter(QObject* watched, QEvent* event)
{
    // Only reacts to the resize and lets the event go on to the widget.
    if (watched == m_contentView && event->type() == QEvent::Resize)
        layOutImageViews();
    return QObject::eventFilter(watched, event);
}

void ImageViewController::updateLayoutControls()
{
    for (int i = 0; i < 3; ++i) {
        if (QAbstractButton* button = m_layoutButtons->button(i))
            button->setChecked(i == m_layout);
        m_layoutActions[i]->setChecked(i == m_layout);
    }
}

// ---- Layout ----

void ImageViewController::setPreviewLayout(int layout)
{
    // The same layout keeps its views, with their zoom and position, and just asks for a refresh.
    if (layout == m_layout) {
        refresh();
        return;
    }
    // Set before the views are rebuilt, as updateLayoutControls() and the sync button's visibility
    // depend on it further down.
    m_layout = layout;
    removeImageViews();
    if (layout == PreviewLayoutComparison || layout == PreviewLayoutOriginal)
        m_originalImageView = new ImageView(m_contentView);
    // The fast view is used only outside crop mode, because cropping needs the plain view's
    // uncropped picture. reloadFinalPreview() makes the same choice; keep the two in step.
    if (layout == PreviewLayoutComparison || layout == PreviewLayoutFinal)
        m_finalImageView = (m_fastPreviewMode && !m_cropMode) ? new ImageViewFast(m_contentView)
                                                              : new ImageView(m_contentView);
    layOutImageViews();
    // Both views exist and have their geometry before either is set up, since
    // initializeImageView() configures every view present, not only the one it is given.
    if (m_originalImageView)
        initializeImageView(m_originalImageView);
    if (m_finalImageView)
        initializeImageView(m_finalImageView);
    refresh();
    updateLayoutControls();
    m_buttonSyncPreviews->setVisible(!hideSyncZoomedPositionInPreviewButton());
    emit previewLayoutChanged();
}

// Deletes the views at once. The signals and the delegate are cut first so that a view being
// destroyed can't reach the controller. A view already deleted elsewhere reads as null through its
// QPointer and is skipped.
void ImageViewController::removeImageViews()
{
    for (QPointer<ImageView>* view : { &m_originalImageView, &m_finalImageView }) {
        if (ImageView* v = view->data()) {
            v->disconnect(this);
            v->setDelegate(nullptr);
            delete v;
        }
        *view = nullptr;
    }
}

void ImageViewController::layOutImageViews()
{
    const QRect B = m_contentView->rect();
    if (m_originalImageView && m_finalImageView) {
        // Two halves with a gap of 4 points.
        const int half = B.width() / 2 - 2;
        // The final view takes the rest of the width, so an odd pixel goes to it: at 801 wide,
        // half is 398, the final view starts at 402 and is 399 wide.
        m_originalImageView->setGeometry(B.x(), B.y(), half, B.height());
        m_finalImageView->setGeometry(B.x() + half + 4, B.y(), B.width() - half - 4, B.height());
    } else if (m_finalImageView) {
        m_finalImageView->setGeometry(B);
    } else if (m_originalImageView) {
        m_originalImageView->setGeometry(B);
    }
}

// Connects the view both ways. A zoom changed in the view goes to setZoomFactor(), which passes it
// to the other view; the echo stops there because an equal value returns at once.
void ImageViewController::initializeImageView(ImageView* view)
{
    view->setDelegate(this);
    connect(view, &ImageView::zoomFactorChanged, this, [this, view] {
        setZoomFactor(view->zoomFactor());
        refreshIsActualImageSizeShown();
    });
    connect(view, &ImageView::fullImageFitsInViewChanged, this, [this] {
        updateZoomControls();
        refreshIsActualImageSizeShown();
    });
    // A child added to a parent that is already visible stays hidden until shown.
    view->show();
    configurePreviews();
}

// Gives the views the shared zoom and the photo's stored position. Runs for each new view and
// whenever refreshWorker() meets another photo; without a photo the position is the middle, (0.5,
// 0.5).
void ImageViewController::configurePreviews()
{
    for (ImageView* view : { m_originalImageView, m_finalImageView }) {
        if (!view)
            continue;
        if (view->zoomFactor() != m_zoomFactor)
            view->setZoomFactor(m_zoomFactor);
        // Each photo reopens where the user last panned it to.
        view->setCenteredImagePoint(m_imageObject ? m_imageObject->centeredImagePoint() : QPointF(0.5, 0.5));
    }
    if (m_finalImageView && m_cropMode) {
        // Off and on again, so that a view already in crop mode enters it anew for the photo now
        // shown. The aspect ratio is set after that.
        m_finalImageView->setCropMode(false);
        m_finalImageView->setCropMode(true);
        if (m_imageObject)
            m_finalImageView->setCropRectAspectRatio(m_imageObject->cropAspectRatioAsFloat());
    }
}

void ImageViewController::previewLayoutDidChange(QObject* sender)
{
    // The button group carries no tag, so for it the checked id is used; an action gives its
    // layout by tag.
    int layout = tagOf(sender);
    if (m_layoutButtons && sender == m_layoutButtons)
        layout = m_layoutButtons->checkedId();
    setPreviewLayout(layout);
    UserDefaults::standard().setValue(kPreviewLayout, layout);
}

// Goes 0, 1, 2 and back to 0. Unlike previewLayoutDidChange() it leaves the stored default as it
// is, so the choice holds for this session only.
void ImageViewController::setNextLayout(QObject*)
{
    setPreviewLayout(m_layout < 2 ? m_layout + 1 : 0);
}

// The final view has precedence; the original is returned only in the layout without a final view,
// and null before any layout is set.
ImageView* ImageViewController::activeImageView() const
{
    return m_finalImageView ? m_finalImageView : m_originalImageView;
}

// ---- Refreshing ----

ImageObjectPtr ImageViewController::focusImage() const
{
    return m_appController ? m_appController->focusImage() : nullptr;
}

MainWindowController* ImageViewController::mainWindowController() const
{
    return m_appController ? m_appController->mainWindowController() : nullptr;
}

// An undo manager set on this object goes before the main window's. Can be null, which
// imageViewEndsCropGesture() allows for.
UndoManager* ImageViewController::undoManager() const
{
    if (m_undoManager)
        return m_undoManager;
    MainWindowController* main = mainWindowController();
    return main ? main->undoManager() : nullptr;
}

// Any number of calls before the event loop runs lead to one refreshWorker(). Callers may go on
// changing modes and views after this call, as setCropMode() does, and the worker sees the final
// state.
void ImageViewController::refresh()
{
    if (m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The flag is cleared before the work so that a refresh asked for during it is queued
            // again. The reload wish is read only now, so it counts even when set after the
            // refresh was scheduled.
            m_refreshScheduled = false;
            refreshWorker(std::exchange(m_refreshReload, false));
        },
        Qt::QueuedConnection);
}

// Brings the views in line with the focused photo. m_imageObject is the photo the views last
// showed and changes only here, so it can lag behind focusImage() until this runs.
void ImageViewController::refreshWorker(bool reload)
{
    const ImageObjectPtr focus = focusImage();
    if (m_imageObject == focus) {
        // Has to be compared before refreshOriginalImage(), which gives the view the new picture
        // and would make the two equal. A changed original means the cropped copy for fast preview
        // is out of date as well.
        if (!reload && m_imageObject && m_originalImageView)
            reload = !sameImage(m_imageObject->originalImage(), m_originalImageView->image());
    } else {
        m_imageObject = focus;
        reload = true;
        configurePreviews();
    }
    refreshOriginalImage();
    refreshFinalImageWithReload(reload);
    updateZoomControls();
    refreshIsActualImageSizeShown();
}

// Texts are set on each pass, while the picture is replaced only when it is a different one, so
// repeated refreshes keep the view's caches.
void ImageViewController::refreshOriginalImage()
{
    if (!m_originalImageView)
        return;
    ImageView* view = m_originalImageView;
    view->setNoImageText(QString());
    view->setImageOverlayTopShadedText(tr("Original"));
    if (!m_imageObject) {
        view->setImage(QImage());
        view->setNoImageText(kSelectAnImage);
        return;
    }
    if (!m_imageObject->isOriginalImageLoaded())
        view->setNoImageText(kLoading);
    const QImage original = m_imageObject->originalImage();
    if (!sameImage(original, view->image()))
        view->setImage(original);
}

// Chooses what the final view shows: nothing without a photo, the uncropped original in crop mode,
// the cropped original with a processed part over it in fast preview, and otherwise the finished
// picture. `reload` matters only in fast preview, where it has the cropped original fetched again.
void ImageViewController::refreshFinalImageWithReload(bool reload)
{
    ImageView* view = m_finalImageView;
    if (!view)
        return;
    if (!m_imageObject) {
        // With both views shown, the original view already carries the hint, so it isn't written
        // twice.
        view->setNoImageText(m_originalImageView ? QString() : kSelectAnImage);
        view->setImage(QImage());
        m_croppedOriginalImage = QImage();
        cleanImageProcessor();
        return;
    }
    view->setImageOverlayCenterText(QString());
    view->setImageOverlayTopShadedText(m_fastPreviewMode ? tr("Final (fast preview)") : tr("Final"));
    view->setNoImageText(
        !m_imageObject->isOriginalImageLoaded() && !m_originalImageView ? kLoading : QString());
    if (m_cropMode) {
        const QImage original = m_imageObject->originalImage();
        if (!sameImage(original, view->image()))
            view->setImage(original);
        return;
    }
    if (m_fastPreviewMode) {
        // A change of the settings alone comes without reload and keeps the cropped picture. Crop
        // and angle changes arrive through photoCropChanged(), which asks for the reload.
        if (reload || m_croppedOriginalImage.isNull())
            m_croppedOriginalImage = m_imageObject->croppedOriginalImage();
        // Nothing to show yet: the view keeps its present picture until a later refresh.
        if (m_croppedOriginalImage.isNull())
            return;
        if (sameImage(view->image(), m_croppedOriginalImage)) {
            // The same part again with the changed settings.
            if (m_job->hasPart())
                runReprocessTimer(kReprocessAfterChangeMs);
            else
                reloadShownImagePart();
        } else {
            // The picture has to be in the view first, because reloadShownImagePart() cuts the
            // part out of what the view shows.
            view->setImage(m_croppedOriginalImage);
            reloadShownImagePart();
        }
        return;
    }
    QImage final = m_imageObject->finalImage();
    if (final.isNull()) {
        // Being processed: the original, darkened, with the note over it.
        final = m_imageObject->originalImage();
        if (!final.isNull())
            view->setImageOverlayCenterText(kProcessing);
    }
    if (!sameImage(final, view->image()))
        view->setImage(final);
}

// ---- Observation ----

void ImageViewController::setupKVO()
{
    if (m_kvoEnabled)
        return;
    m_kvoEnabled = true;
    if (m_appController)
        m_focusConnection = connect(
            m_appController, &AppController::focusImageChanged, this, [this] { observeFocusImage(); },
            Qt::QueuedConnection);
    observeFocusImage();
}

void ImageViewController::disableKVO()
{
    if (!m_kvoEnabled)
        return;
    // Cleared first, so that observePhoto() can only disconnect from here on.
    m_kvoEnabled = false;
    disconnect(m_focusConnection);
    observePhoto(nullptr);
}

// The signals are moved to the new photo at once, while the views follow in the queued refresh.
void ImageViewController::observeFocusImage()
{
    observePhoto(focusImage());
    refresh();
}

// Drops the connections to the earlier photo and its preset, then connects the new one. Also
// called with the photo already observed when fast preview is switched, since the signal that
// starts a refresh depends on the mode. Null only disconnects.
void ImageViewController::observePhoto(const ImageObjectPtr& photo)
{
    for (const QMetaObject::Connection& c : std::as_const(m_photoConnections))
        disconnect(c);
    m_photoConnections.clear();
    for (const QMetaObject::Connection& c : std::as_const(m_presetConnections))
        disconnect(c);
    m_presetConnections.clear();
    m_observedPhoto = photo;
    if (!photo || !m_kvoEnabled)
        return;
    // The photo may announce from its own queue: everything is taken on the GUI thread.
    ImageObject* p = photo.get();
    if (m_fastPreviewMode)
        m_photoConnections << connect(
            p, &ImageObject::versionChanged, this, [this] { refresh(); }, Qt::QueuedConnection);
    else
        m_photoConnections << connect(
            p, &ImageObject::isProcessingFullImageChanged, this, [this] { refresh(); }, Qt::QueuedConnection);
    m_photoConnections << connect(
        p, &ImageObject::cropRectChanged, this, [this] { photoCropChanged(false); }, Qt::QueuedConnection);
    m_photoConnections << connect(
        p, &ImageObject::straightenAngleChanged, this, [this] { photoCropChanged(false); },
        Qt::QueuedConnection);
    if (ImageSettings* settings = p->settingsObject())
        m_photoConnections << connect(
            settings, &UserPreset::processingPresetChanged, this, [this] { observePreset(); },
            Qt::QueuedConnection);
    observePreset();
}

// Called for a new photo and each time its settings announce a change of processing preset. The
// old connections go first, or an abandoned preset could still alter the crop ratio.
void ImageViewController::observePreset()
{
    for (const QMetaObject::Connection& c : std::as_const(m_presetConnections))
        disconnect(c);
    m_presetConnections.clear();
    ImageSettings* settings = m_observedPhoto ? m_observedPhoto->settingsObject() : nullptr;
    // The settings may have been given another processing preset: follow the new one.
    if (ProcessingPreset* preset = settings ? settings->processingPreset().get() : nullptr)
        m_presetConnections << connect(
            preset, &ProcessingPreset::cropAspectRatioChanged, this, [this] { photoCropChanged(true); },
            Qt::QueuedConnection);
}

// Outside crop mode the picture itself is different, so a refresh with reload is needed. In crop
// mode the uncropped original stays and only the rectangle or angle over it changed, so redrawing
// the view is enough. `aspectRatio` is true only when the preset's crop ratio changed.
void ImageViewController::photoCropChanged(bool aspectRatio)
{
    if (!m_finalImageView)
        return;
    if (!m_cropMode) {
        // The cropped and straightened picture changed.
        m_refreshReload = true;
        refresh();
        return;
    }
    if (aspectRatio && m_imageObject)
        m_finalImageView->setCropRectAspectRatio(m_imageObject->cropAspectRatioAsFloat());
    m_finalImageView->refresh();
    refreshIsActualImageSizeShown();
}

// ---- Zoom ----

void ImageViewController::setZoomFactor(double zoom)
{
    if (zoom == m_zoomFactor)
        return;
    // Stored as given; the views clamp it and their value comes back.
    m_zoomFactor = zoom;
    for (ImageView* view : { m_originalImageView, m_finalImageView }) {
        if (view && view->zoomFactor() != zoom)
            view->setZoomFactor(zoom);
    }
    emit zoomFactorChanged();
    updateZoomControls();
    refreshIsActualImageSizeShown();
}

void ImageViewController::zoomDidChange(QObject* sender)
{
    zoomByTag(tagOf(sender));
}

// Steps of 0.1 are not limited here; the views do that. An unknown tag leaves the zoom unchanged.
void ImageViewController::zoomByTag(int tag)
{
    double zoom = m_zoomFactor;
    switch (tag) {
    case 0:
        zoom -= 0.1;
        break;
    case 1:
        zoom += 0.1;
        break;
    case 2:
        zoom = 1.0;
        break;
    case 3:
        zoom = 0.0;
        break;
    default:
        break;
    }
    setZoomFactor(zoom);
}

// Zooming has no effect while the picture fits, so one fitting view disables all four controls.
// Otherwise at 0 only zooming in and actual pixels are enabled, at 1 only zooming out and fit, and
// in between all four.
void ImageViewController::updateZoomControls()
{
    const bool fits = (m_originalImageView && m_originalImageView->fullImageFitsInView())
        || (m_finalImageView && m_finalImageView->fullImageFitsInView());
    const double z = m_zoomFactor;
    const bool fit = !fits && z > 0, actual = !fits && z < 1, in = !fits && z < 1, out = !fits && z > 0;
    if (fit == m_fitImageControlsEnabled && actual == m_actualPixelsControlsEnabled
        && in == m_zoomInControlsEnabled && out == m_zoomOutControlsEnabled)
        return;
    m_fitImageControlsEnabled = fit;
    m_actualPixelsControlsEnabled = actual;
    m_zoomInControlsEnabled = in;
    m_zoomOutControlsEnabled = out;
    emit zoomControlsChanged();
}

// True at a zoom of exactly 1, or when both views hold a picture that fits whole. In a layout with
// a single view only the zoom counts.
void ImageViewController::refreshIsActualImageSizeShown()
{
    const bool bothFit = m_originalImageView && m_finalImageView && !m_originalImageView->image().isNull()
        && !m_finalImageView->image().isNull() && m_originalImageView->fullImageFitsInView()
        && m_finalImageView->fullImageFitsInView();
    const bool shown = m_zoomFactor == 1.0 || bothFit;
    if (shown == m_isActualImageSizeShown)
        return;
    m_isActualImageSizeShown = shown;
    emit isActualImageSizeShownChanged();
}

void ImageViewController::setSyncPreviews(bool on)
{
    const bool changed = on != m_syncPreviews;
    m_syncPreviews = on;
    // Switching sync on moves the original to where the final view is; switching it off moves
    // nothing, as synchronizePreviews() returns at once.
    synchronizePreviews(true);
    UserDefaults::standard().setValue(kSyncPreviewZoomedPositions, on);
    if (changed)
        emit syncPreviewsChanged();
}

// Copies zoom and position from one view to the other; does nothing unless sync is on and both
// views exist.
void ImageViewController::synchronizePreviews(bool fromFinal)
{
    if (!m_syncPreviews || !m_originalImageView || !m_finalImageView)
        return;
    ImageView* source = fromFinal ? m_finalImageView : m_originalImageView;
    ImageView* target = fromFinal ? m_originalImageView : m_finalImageView;
    target->setZoomFactor(source->zoomFactor());
    target->setCenteredImagePoint(source->centeredImagePoint());
}

// ---- Modes ----

void ImageViewController::setCropMode(bool on)
{
    if (on == m_cropMode)
        return;
    // Set before the calls to setFastPreviewMode(), because reloadFinalPreview() reads it to
    // choose the class of the new final view.
    m_cropMode = on;
    refresh();
    if (on && m_fastPreviewMode)
        setFastPreviewMode(false);
    if (m_finalImageView) {
        // Needed when fast preview was already off and the view was not rebuilt; a rebuilt one has
        // been put in crop mode by configurePreviews().
        m_finalImageView->setCropMode(on);
        if (on && m_imageObject)
            m_finalImageView->setCropRectAspectRatio(m_imageObject->cropAspectRatioAsFloat());
    }
    if (!on && !m_fastPreviewMode) {
        if (MainWindowController* main = mainWindowController(); main && main->layoutRequiresFastPreview())
            setFastPreviewMode(true);
    }
}

// The final view's class depends on this mode, so it is replaced and not merely refreshed. The new
// view has no picture, so the queued refresh sets one and, in fast preview, cuts a new part.
void ImageViewController::setFastPreviewMode(bool on)
{
    if (on == m_fastPreviewMode)
        return;
    m_fastPreviewMode = on;
    if (!on) {
        stopReprocessTimer();
        cleanImageProcessor();
    }
    // The photo is observed by version in fast preview, else by its full processing.
    if (m_kvoEnabled)
        observePhoto(m_observedPhoto);
    m_croppedOriginalImage = (on && m_imageObject) ? m_imageObject->croppedOriginalImage() : QImage();
    reloadFinalPreview();
}

// Replaces only the final view and takes over its geometry, so the original view and the layout
// stay untouched. The new view gets zoom, position and crop mode from initializeImageView().
void ImageViewController::reloadFinalPreview()
{
    if (!m_finalImageView)
        return;
    const QRect frame = m_finalImageView->geometry();
    m_finalImageView->disconnect(this);
    m_finalImageView->setDelegate(nullptr);
    delete m_finalImageView;
    m_finalImageView = (m_fastPreviewMode && !m_cropMode) ? new ImageViewFast(m_contentView)
                                                          : new ImageView(m_contentView);
    m_finalImageView->setGeometry(frame);
    initializeImageView(m_finalImageView);
    refresh();
}

// Null unless fast preview is on and the final view really is the fast one, so callers need this
// one check.
ImageViewFast* ImageViewController::finalFastView() const
{
    return m_fastPreviewMode ? qobject_cast<ImageViewFast*>(m_finalImageView) : nullptr;
}

// ---- Delegate ----

StoredCropRect ImageViewController::cropRectForImageView(ImageView*)
{
    const ImageObjectPtr photo = focusImage();
    return StoredCropRect { photo ? photo->cropRect() : QRectF(0, 0, 0, 0) };
}

// The photo keeps degrees, the view works in radians, and imageViewSetsStraightenAngleTo()
// converts back: 4.5 degrees is about 0.0785. The value is rounded to single precision on the way.
double ImageViewController::straightenAngleForImageView(ImageView*)
{
    const ImageObjectPtr photo = focusImage();
    return photo ? double(float(degreesOf(photo->straightenAngle()))) * M_PI / 180.0 : 0.0;
}

// Only the final view may change the crop; a call from another view is ignored.
void ImageViewController::imageViewSetsCropRectTo(ImageView* view, const StoredCropRect& rect)
{
    if (const ImageObjectPtr photo = focusImage(); photo && view == m_finalImageView)
        photo->setCropRect(rect.rect);
}

void ImageViewController::imageViewResetsCropRect(ImageView* view)
{
    const ImageObjectPtr photo = focusImage();
    if (!photo || view != m_finalImageView || !photo->settingsObject())
        return;
    {
        // The lock covers just the change of the settings. Updating the photo from them and
        // redrawing the view come after it is released.
        std::lock_guard lock(photo->mutex());
        photo->settingsObject()->resetCropRect();
    }
    photo->updateImageFromSettingsRefreshingAuto(false);
    photoCropChanged(false);
}

void ImageViewController::imageViewSetsStraightenAngleTo(ImageView*, double radians)
{
    if (const ImageObjectPtr photo = focusImage())
        photo->setStraightenAngle(Decimal(radians * 180.0 / M_PI));
}

// The view that was moved leads and the other follows. The point is also kept in the photo, where
// configurePreviews() reads it when the photo is shown again.
void ImageViewController::imageViewUserDidMoveCenteredImagePointTo(ImageView* view, QPointF point)
{
    synchronizePreviews(view == m_finalImageView);
    if (m_imageObject)
        m_imageObject->setCenteredImagePoint(point);
}

bool ImageViewController::imageViewPerformsKeyEquivalent(ImageView* view, QKeyEvent*)
{
    ImageViewFast* fast = finalFastView();
    if (!qobject_cast<ImageViewFast*>(view) || !fast || !fast->isGrayPointPickerActive())
        return false;
    // Any key equivalent ends picking and goes no further.
    if (m_grayPointTarget)
        m_grayPointTarget->setColorPickerMode(false);
    fast->setIsGrayPointPickerActive(false);
    return true;
}

// Plain left and right arrows go to the previous and next photo. With Ctrl or Alt the key is left
// to others; Shift makes no difference.
bool ImageViewController::imageViewHandlesKeyDown(ImageView*, QKeyEvent* event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    const char* method = event->key() == Qt::Key_Left ? "showPreviousImage"
        : event->key() == Qt::Key_Right               ? "showNextImage"
                                                      : nullptr;
    if (!method || !m_appController)
        return false;
    // Called by name through the meta-object system, so renaming either method breaks this only at
    // run time, where the result is false and the key counts as not handled.
    return QMetaObject::invokeMethod(m_appController, method, Q_ARG(QObject*, this));
}

// In crop mode Return and Enter are taken in any case, even if the crop panel isn't the current
// one and nothing is closed.
bool ImageViewController::imageViewHandlesKeyUp(ImageView*, QKeyEvent* event)
{
    if (!m_cropMode || (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter))
        return false;
    // Return ends cropping: the crop panel is closed through the panel driver, so it
    // is told it disappears and full processing resumes as after any panel.
    if (MainWindowController* main = mainWindowController();
        main && main->currentPanel() && main->currentPanel() == main->panelCropStraightenController())
        main->setPanel(nullptr, true);
    return true;
}

void ImageViewController::imageViewMouseClickedTheImagePoint(ImageView* view, QPointF point)
{
    ImageViewFast* fast = finalFastView();
    if (!fast || view != fast || !fast->isGrayPointPickerActive())
        return;
    // The view counts y upwards and the picker downwards: in a picture 3000 high, a click at y
    // 1000 is passed on as 2000.
    const double h = fast->image().height();
    if (m_grayPointTarget)
        m_grayPointTarget->grayPointPickerDidSelectImagePoint(QPointF(point.x(), h - point.y()));
}

void ImageViewController::setIsGrayPointPickerInFinalPreviewActive(bool on)
{
    if (ImageViewFast* fast = finalFastView())
        fast->setIsGrayPointPickerActive(on);
}

// Keeps the photo and its settings from before the gesture for the later undo step. Without a
// photo, or for another view, both are cleared so that no earlier snapshot is used by mistake.
void ImageViewController::imageViewBeginsCropGesture(ImageView* view)
{
    const ImageObjectPtr photo = focusImage();
    if (!photo || view != m_finalImageView) {
        m_gesturePhoto.reset();
        m_gestureBefore = std::nullopt;
        return;
    }
    m_gesturePhoto = photo;
    m_gestureBefore = UndoManager::snapshot(*photo);
}

void ImageViewController::imageViewEndsCropGesture(ImageView*)
{
    // Taken out and cleared in one step, so a second end without a new begin records nothing. The
    // step belongs to the photo the gesture began on, even if the focus has moved since.
    const ImageObjectPtr photo = std::exchange(m_gesturePhoto, nullptr);
    const SettingsSnapshot before = std::exchange(m_gestureBefore, std::nullopt);
    UndoManager* undo = undoManager();
    if (!photo || !before || !undo)
        return;
    const SettingsSnapshot after = UndoManager::snapshot(*photo);
    if (!after)
        return;
    // A gesture that changed nothing leaves no undo step. If angle and rectangle both changed,
    // there is a single step named after the straightening, as its snapshot restores both.
    const bool turned = degreesOf(before->straightenAngle) != degreesOf(after->straightenAngle);
    const bool cropped = before->cropRect != after->cropRect;
    if (!turned && !cropped)
        return;
    undo->registerOperation(turned ? UndoNames::kStraighten : UndoNames::kCrop, { photo }, { before });
}

// ---- Fast preview ----

void ImageViewController::didUpdateShownImagePartForImageView(ImageView*)
{
    if (!m_fastPreviewMode)
        return;
    cleanImageProcessor();
    runReprocessTimer(kReprocessAfterMoveMs);
}

// Cuts the visible part out of the view and hands it to the job under a new generation number;
// processing itself waits for the timer.
void ImageViewController::reloadShownImagePart()
{
    cleanImageProcessor();
    ImageViewFast* fast = finalFastView();
    if (!fast || !m_imageObject)
        return;
    // No visible part: no processor and no timer until the next change.
    const QImage part = fast->createShownImagePart();
    if (part.isNull())
        return;
    const std::shared_ptr<ImageMetadata> metadata = m_imageObject->metadata();
    // The ISO speed goes along with the part, 0 when there is no metadata.
    m_job->setPart(part, metadata ? int(metadata->exifISOSpeedIfReasonable()) : 0, ++m_partGeneration);
    runReprocessTimer(kReprocessAfterChangeMs);
}

// Runs when the timer fires. With a part in the job it only sends the current settings, so moving
// a slider doesn't cut the part again; without one it goes back a step to reloadShownImagePart().
void ImageViewController::reprocessShownImagePart()
{
    if (!m_job->hasPart()) {
        reloadShownImagePart();
        return;
    }
    ImageViewFast* fast = finalFastView();
    const ImageObjectPtr photo = m_imageObject;
    if (!fast || !photo)
        return;
    // The run works on its own value copy of the settings; the photo's stay untouched.
    FastPreviewJob::Request request;
    {
        // Values and version are read under one lock so that they belong together; otherwise a
        // result could carry the version of settings it wasn't made with.
        std::lock_guard lock(photo->mutex());
        std::optional<SettingsValues> values = photo->settingsValues();
        if (!values || !values->processing)
            return;
        request.settings = std::move(*values);
        request.photoVersion = photo->version();
    }
    // Sharpening and noise reduction only show at actual pixels.
    if (m_zoomFactor < 1.0)
        leaveOutDetail(*request.settings.processing);
    // Scale of the part in its own pixels: a shown scale of 0.25 at a pixel ratio of 2 gives 0.5.
    request.scaleFactor = float(fast->shownImageScale() * fast->shownImagePartPixelRatio());
    request.partGeneration = m_partGeneration;
    m_job->process(std::move(request));
}

void ImageViewController::shownImagePartProcessed(
    const QImage& image, quint64 photoVersion, quint64 partGeneration)
{
    // Only a result for the part still shown and the photo's settings as they stand.
    ImageViewFast* fast = finalFastView();
    // A result dropped for its version needs no retry here: the versionChanged signal has already
    // asked for a refresh, which starts the timer again.
    if (!fast || image.isNull() || partGeneration != m_partGeneration || !m_imageObject
        || photoVersion != m_imageObject->version())
        return;
    fast->setUpdatedShownImagePart(image);
}

// The number rises even when the job has no part, so a result still waiting in the event queue is
// refused. Example: with part 7 in work, this makes it 8 and the next part becomes 9, so a result
// marked 7 no longer matches.
void ImageViewController::cleanImageProcessor()
{
    if (m_job->hasPart())
        m_job->clear();
    ++m_partGeneration;
}

// Restarting discards the time already waited, and the latest delay applies: a change 50 ms after
// a move shortens the wait to 10 ms from then.
void ImageViewController::runReprocessTimer(int milliseconds)
{
    stopReprocessTimer();
    m_reprocessTimer.start(milliseconds);
}

void ImageViewController::stopReprocessTimer()
{
    m_reprocessTimer.stop();
}
