/*
 * Shows a rendered sample of each effect on the focus photo and turns a row click into adding or
 * removing that effect on the selected photos. A change of focus, or the end of the focus photo's
 * thumbnail processing, calls refreshPanel, which empties the pictures and starts a build on a
 * worker thread. The result returns through a watcher on the GUI thread and is stored only while
 * its generation is the newest. The row markers take another path: the model asks
 * stateForEffectType through a callback. Edits go through one batch run per action, after which
 * the model is reloaded.
 */
#include "panels/PanelEffectsController.h"

#include "app/AppController.h"
#include "app/UndoNames.h"
#include "engine/Effect.h"
#include "engine/EffectPreset.h"
#include "graphics/BitmapFunctions.h"
#include "panels/EffectsRowDelegate.h"
#include "panels/EffectsTableModel.h"
#include "panels/PlaceholderSidePanel.h"
#include "presets/EffectPreset.h"
#include "presets/ImageSettings.h"

#include <QFutureWatcher>
#include <QKeyEvent>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <QtConcurrent>

// Atomic because buildThumbnails reads it on a worker thread while another thread may set it.
std::atomic<int> PanelEffectsController::s_failingType { -1 };
std::function<void(const ImageObjectPtr&)> PanelEffectsController::s_buildHook;

void PanelEffectsController::setBuildHookForTesting(std::function<void(const ImageObjectPtr&)> hook)
{
    s_buildHook = std::move(hook);
}

PanelEffectsController::PanelEffectsController(QObject* parent)
    : SidePanelBase(parent)
{
    QWidget* view = createPanelView(QStringLiteral("panelEffects"), 600);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(8, 8, 8, 8);
    m_model = new EffectsTableModel(this);
    // The markers are worked out from the current selection through this callback, so a change of
    // them needs only a reload of the model.
    m_model->setStateFunction([this](int type) { return stateForEffectType(type); });
    m_table = new QListView(view);
    m_table->setObjectName(QStringLiteral("effectsTable"));
    m_table->setModel(m_model);
    m_table->setItemDelegate(new EffectsRowDelegate(m_table));
    // A click acts once; no row stays selected, so the same row acts again.
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setUniformItemSizes(true);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    layout->addWidget(m_table, 1);
    m_clearButton = new QPushButton(tr("Clear All Effects"), view);
    m_clearButton->setObjectName(QStringLiteral("clearEffects"));
    layout->addWidget(m_clearButton, 0, Qt::AlignHCenter);
    setView(view);

    connect(m_table, &QListView::clicked, this, [this](const QModelIndex& i) { rowActivated(i.row()); });
    // Return acts on the current row as a click does (activated would also come
    // with single-click styles and double clicks, acting twice).
    m_table->installEventFilter(this);
    connect(m_clearButton, &QPushButton::clicked, this, &PanelEffectsController::clearEffects);
}

PanelEffectsController::~PanelEffectsController()
{
    // The connection to the photo is held apart from those made through observe, so it is cut by
    // itself. Disconnecting an empty or already broken connection does no harm.
    disconnect(m_focusProcessing);
    disableKVO();
    // The model is a child of this object and is deleted after the view that displays it.
    delete view();
}

bool PanelEffectsController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_table && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_table->currentIndex().isValid()) {
            rowActivated(m_table->currentIndex().row());
            // The key is consumed, so the list view does not handle it a second time.
            return true;
        }
    }
    return SidePanelBase::eventFilter(watched, event);
}

void PanelEffectsController::observeModel()
{
    AppController* app = appController();
    if (!app)
        return;
    observe(app, &AppController::focusImageChanged, [this] {
        followFocusPhotoProcessing();
        refreshPanel();
    });
    // A photo that already has the focus sends no change signal, so it is followed at once.
    followFocusPhotoProcessing();
}

void PanelEffectsController::sidePanelDidDisappear(SidePanel* panel)
{
    disconnect(m_focusProcessing);
    SidePanelBase::sidePanelDidDisappear(panel);
}

void PanelEffectsController::followFocusPhotoProcessing()
{
    disconnect(m_focusProcessing);
    AppController* app = appController();
    const ImageObjectPtr focus = app ? app->focusImage() : nullptr;
    if (!focus)
        return;
    // The photo's notification may come from its queue; the refresh runs here.
    ImageObject* raw = focus.get();
    // The lambda holds a bare pointer, so the connection does not keep the photo alive. As the
    // call is queued, the focus may have moved by the time it runs; the pointer is used only after
    // it matches the current focus.
    m_focusProcessing = connect(
        raw, &ImageObject::isProcessingThumbnailChanged, this,
        [this, raw] {
            AppController* app = appController();
            if (!app || app->focusImage().get() != raw)
                return;
            // The end of the focus photo's thumbnail processing, not its start.
            if (!raw->isProcessingThumbnail())
                refreshPanel();
        },
        Qt::QueuedConnection);
}

qint64 PanelEffectsController::stateForEffectType(int effectType) const
{
    AppController* app = appController();
    const QList<ImageObjectPtr> photos = app ? app->selectedImages() : QList<ImageObjectPtr>();
    if (photos.isEmpty())
        return kNoSelectionState;
    // -2 means that no photo has been looked at yet. Photos with 1, 1, 0 set the state to 1, keep
    // it, then return -1 at the third. A null photo counts as one without the effect.
    qint64 state = -2;
    for (const ImageObjectPtr& photo : photos) {
        bool contains = false;
        if (photo) {
            std::lock_guard lock(photo->mutex());
            ImageSettings* settings = photo->settingsObject();
            contains = settings && settings->containsEffectOfType(effectType);
        }
        const qint64 c = contains ? 1 : 0;
        if (state == -2)
            state = c;
        else if (c != state)
            return -1;
    }
    return state;
}

void PanelEffectsController::refreshPanel()
{
    // Raised before the check for a photo, so a build still running is dropped even when the focus
    // has gone.
    const quint64 generation = ++m_generation;
    m_model->setThumbnails({});
    AppController* app = appController();
    const ImageObjectPtr photo = app ? app->focusImage() : nullptr;
    if (!photo)
        return;
    auto* watcher = new QFutureWatcher<QList<QImage>>(this);
    ++m_pendingBuilds;
    // Connected before setFuture, so that a build that ends quickly cannot finish unheard. The
    // count falls for stale and empty results too, before either is turned away.
    connect(watcher, &QFutureWatcher<QList<QImage>>::finished, this, [this, watcher, generation] {
        --m_pendingBuilds;
        const QList<QImage> thumbnails = watcher->result();
        watcher->deleteLater();
        // Only the newest build is kept: an older one that ends later is stale.
        if (generation != m_generation || thumbnails.isEmpty())
            return;
        m_model->setThumbnails(thumbnails);
        emit thumbnailsDelivered();
    });
    // The task holds its own copy of the photo pointer and calls a static function, so it does not
    // depend on this panel.
    watcher->setFuture(QtConcurrent::run([photo] { return buildThumbnails(photo); }));
}

QList<QImage> PanelEffectsController::buildThumbnails(const ImageObjectPtr& photo)
{
    if (!photo)
        return {};
    if (s_buildHook)
        s_buildHook(photo);
    QImage source = photo->finalThumbnail();
    if (source.isNull())
        source = photo->originalThumbnail();
    if (source.isNull())
        return {};
    // A source 300 pixels wide from a photo 6000 wide gives a scale of 0.05; without a known width
    // the scale is 1.
    const QSizeF original = photo->originalImageSize();
    // Blur radii scale with it, so the small picture looks like the full-size result reduced.
    const float scale = original.width() > 0 ? float(source.width() / original.width()) : 1.0f;
    QList<QImage> thumbnails;
    thumbnails.reserve(kEffectTypeCount);
    for (int type = 0; type < kEffectTypeCount; ++type) {
        QImage rendered;
        // Each type needs a fresh record, because the effect has the same record as input and
        // output; a shared one would pile the effects up.
        std::unique_ptr<Image> record
            = type == s_failingType.load() ? nullptr : CreateImageRecordFromCGImage(source);
        if (record) {
            const EffectPreset preset(type);
            GLMCPP::EffectPreset values = EffectPreset::engineRecord(preset.values());
            std::unique_ptr<GLMCPP::Effect> effect(createEffect(&values, record.get(), record.get()));
            if (effect) {
                effect->scaleFactor = scale;
                if (effect->run())
                    rendered = CreateCGImageFromImageRecord(record.get());
            }
        }
        // A failed type still appends its null picture, which keeps the list index equal to the
        // effect type.
        thumbnails.append(rendered);
    }
    return thumbnails;
}

void PanelEffectsController::rowActivated(int row)
{
    if (row >= 0 && row < kEffectTypeCount)
        toggleEffect(row);
    m_table->clearSelection();
    // Clearing the selection leaves nothing highlighted, while the current index stays on the row
    // so that Return can repeat the action there.
    m_table->setCurrentIndex(m_model->index(row < 0 ? 0 : row));
}

void PanelEffectsController::toggleEffect(int effectType)
{
    if (effectType < 0 || effectType >= kEffectTypeCount)
        return;
    // The state is read once, before any photo changes, so the whole selection goes one way. If
    // one of three photos has the effect, the state is -1: it is removed from that one and added
    // to none.
    const qint64 state = stateForEffectType(effectType);
    if (state != 1 && state != 0 && state != -1)
        return;
    std::unique_ptr<BatchRun> run = startBatchRun();
    const auto preset = std::make_shared<EffectPreset>(effectType);
    for (const ImageObjectPtr& photo : run->photos()) {
        if (state == 0) {
            {
                // The lock covers only the change of the settings and is released before the run
                // updates the photo.
                std::lock_guard lock(photo->mutex());
                ImageSettings* settings = photo->settingsObject();
                if (!settings)
                    continue;
                settings->addEffects({ preset }, UserPreset::kNotFound, true, false);
            }
            run->updatePhoto(photo, false, QString::fromLatin1(UndoNames::kAddCreativeEffect));
        } else {
            bool contains = false;
            {
                std::lock_guard lock(photo->mutex());
                ImageSettings* settings = photo->settingsObject();
                contains = settings && settings->containsEffectOfType(effectType);
            }
            // Photos without the effect are left out of the run, so nothing is noted for them.
            if (!contains)
                continue;
            photo->removeEffectsWithTypeIndexes({ effectType });
            run->notePhotoUpdated(photo, QString::fromLatin1(UndoNames::kRemoveCreativeEffect));
        }
    }
    run->finish();
    // The markers show the change now, not at the next thumbnail build.
    m_model->reload();
}

void PanelEffectsController::clearEffects()
{
    std::unique_ptr<BatchRun> run = startBatchRun();
    for (const ImageObjectPtr& photo : run->photos()) {
        bool hasEffects = false;
        {
            std::lock_guard lock(photo->mutex());
            ImageSettings* settings = photo->settingsObject();
            hasEffects = settings && !settings->effects().isEmpty();
        }
        // A photo without effects has nothing to clear and is not noted in the run.
        if (!hasEffects)
            continue;
        photo->clearEffects();
        run->notePhotoUpdated(photo, QString::fromLatin1(UndoNames::kClearCreativeEffects));
    }
    run->finish();
    m_model->reload();
}
