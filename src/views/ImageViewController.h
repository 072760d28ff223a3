#pragma once

#include "app/UndoStep.h"
#include "documents/ImageObject.h"
#include "views/FastPreviewJob.h"
#include "views/ImageView.h"
#include "views/ImageViewManualDelegate.h"
#include "views/PreviewAreaController.h"

#include <QImage>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

class AppController;
class ImageViewFast;
class MainWindowController;
class QAction;
class QActionGroup;
class QAbstractButton;
class QButtonGroup;
class QToolButton;
class QWidget;
class UndoManager;

// Where the gray point picked in the fast preview goes: the manual adjustments panel.
class GrayPointPickerTarget {
public:
    virtual ~GrayPointPickerTarget() = default;
    // A pixel of the cropped and straightened original, y from its top edge.
    virtual void grayPointPickerDidSelectImagePoint(QPointF point) = 0;
    virtual void setColorPickerMode(bool on) = 0;
};

// The preview area of the main window: which preview views exist (original, final or
// both side by side), the focus photo's pictures and texts in them, their shared zoom
// and optionally shared position, their crop and straighten edits written back to the
// photo as undoable steps, and the crop and fast-preview modes. It follows the model
// only through the application controller's focus photo, whose notifications (from
// any thread) it takes on the GUI thread.
class ImageViewController : public QObject, public ImageViewManualDelegate, public PreviewAreaController {
    Q_OBJECT
    Q_PROPERTY(int previewLayout READ previewLayout WRITE setPreviewLayout NOTIFY previewLayoutChanged)
    Q_PROPERTY(double zoomFactor READ zoomFactor WRITE setZoomFactor NOTIFY zoomFactorChanged)
    Q_PROPERTY(bool syncPreviews READ syncPreviews WRITE setSyncPreviews NOTIFY syncPreviewsChanged)
    Q_PROPERTY(bool isActualImageSizeShown READ isActualImageSizeShown NOTIFY isActualImageSizeShownChanged)
    Q_PROPERTY(bool zoomControlsEnabled READ zoomControlsEnabled NOTIFY zoomControlsChanged)
    Q_PROPERTY(bool zoomInControlsEnabled READ zoomInControlsEnabled NOTIFY zoomControlsChanged)
    Q_PROPERTY(bool zoomOutControlsEnabled READ zoomOutControlsEnabled NOTIFY zoomControlsChanged)
    Q_PROPERTY(bool fitImageControlsEnabled READ fitImageControlsEnabled NOTIFY zoomControlsChanged)
    Q_PROPERTY(bool actualPixelsControlsEnabled READ actualPixelsControlsEnabled NOTIFY zoomControlsChanged)

public:
    enum PreviewLayout : int {
        PreviewLayoutComparison = 0,
        PreviewLayoutFinal = 1,
        PreviewLayoutOriginal = 2
    };

    // The controller of the given application controller's focus photo; without one,
    // the application delegate's.
    explicit ImageViewController(AppController* appController = nullptr, QObject* parent = nullptr);
    ~ImageViewController() override;

    // Restores the stored layout and sync choice and starts observing the model.
    void awakeFromNib();

    // Where edits are registered as undoable steps (non-owning; none: not registered).
    void setUndoManager(UndoManager* undoManager) { m_undoManager = undoManager; }
    // The given undo manager, else the main window's.
    UndoManager* undoManager() const;
    // The manual adjustments panel's picker (non-owning; none: picks go nowhere).
    void setGrayPointPickerTarget(GrayPointPickerTarget* target) { m_grayPointTarget = target; }

    // ---- PreviewAreaController ----
    QWidget* previewWidget() const override { return m_view; }
    int previewLayout() const override { return m_layout; }
    void setPreviewLayout(int layout) override;
    bool fastPreviewMode() const override { return m_fastPreviewMode; }
    void setFastPreviewMode(bool on) override;
    // Schedules one refresh of the views on the GUI thread.
    void refresh() override;

    bool cropMode() const { return m_cropMode; }
    void setCropMode(bool on);
    double zoomFactor() const { return m_zoomFactor; }
    void setZoomFactor(double zoom);
    bool syncPreviews() const { return m_syncPreviews; }
    void setSyncPreviews(bool on);
    bool isActualImageSizeShown() const { return m_isActualImageSizeShown; }
    bool zoomControlsEnabled() const { return m_zoomInControlsEnabled || m_zoomOutControlsEnabled; }
    bool zoomInControlsEnabled() const { return m_zoomInControlsEnabled; }
    bool zoomOutControlsEnabled() const { return m_zoomOutControlsEnabled; }
    bool fitImageControlsEnabled() const { return m_fitImageControlsEnabled; }
    bool actualPixelsControlsEnabled() const { return m_actualPixelsControlsEnabled; }
    bool hideSyncZoomedPositionInPreviewButton() const { return m_layout != PreviewLayoutComparison; }

    ImageView* originalImageView() const { return m_originalImageView; }
    ImageView* finalImageView() const { return m_finalImageView; }
    // The view to give the keyboard focus: the final one, else the original.
    ImageView* activeImageView() const;
    ImageObjectPtr imageObject() const { return m_imageObject; }
    QImage croppedOriginalImage() const { return m_croppedOriginalImage; }

    // Actions of the layout control and menu: by the sender's "tag" (0 to 2), or the
    // checked button of the layout control; stored as the user's choice.
    Q_INVOKABLE void previewLayoutDidChange(QObject* sender);
    // The next layout, 0 after 2; not stored.
    Q_INVOKABLE void setNextLayout(QObject* sender);
    // Zoom out (0), in (1), actual pixels (2) or fit (3) by the sender's "tag".
    Q_INVOKABLE void zoomDidChange(QObject* sender);
    void zoomByTag(int tag);
    // The manual adjustments panel switches the final preview's gray-point picker.
    void setIsGrayPointPickerInFinalPreviewActive(bool on);

    // The controls of the preview bar and the menu items of the layouts (owned by the view).
    QButtonGroup* layoutButtons() const { return m_layoutButtons; }
    QList<QAction*> layoutActions() const { return m_layoutActions; }
    QToolButton* zoomButton(int tag) const { return m_zoomButtons[tag]; }
    QToolButton* syncButton() const { return m_buttonSyncPreviews; }
    QToolButton* quickHelpButton() const { return m_buttonQuickHelp; }

    // The fast preview's job and timer, for tests and benchmarks.
    FastPreviewJob* fastPreviewJob() const { return m_job; }
    bool isReprocessTimerActive() const { return m_reprocessTimer.isActive(); }
    int reprocessTimerInterval() const { return m_reprocessTimer.interval(); }

    // ---- ImageViewManualDelegate ----
    StoredCropRect cropRectForImageView(ImageView* view) override;
    double straightenAngleForImageView(ImageView* view) override;
    void imageViewSetsCropRectTo(ImageView* view, const StoredCropRect& rect) override;
    void imageViewResetsCropRect(ImageView* view) override;
    void imageViewSetsStraightenAngleTo(ImageView* view, double radians) override;
    void imageViewUserDidMoveCenteredImagePointTo(ImageView* view, QPointF point) override;
    bool imageViewPerformsKeyEquivalent(ImageView* view, QKeyEvent* event) override;
    bool imageViewHandlesKeyDown(ImageView* view, QKeyEvent* event) override;
    bool imageViewHandlesKeyUp(ImageView* view, QKeyEvent* event) override;
    void imageViewMouseClickedTheImagePoint(ImageView* view, QPointF point) override;
    void imageViewBeginsCropGesture(ImageView* view) override;
    void imageViewEndsCropGesture(ImageView* view) override;
    void didUpdateShownImagePartForImageView(ImageView* view) override;

signals:
    void previewLayoutChanged();
    void zoomFactorChanged();
    void syncPreviewsChanged();
    void isActualImageSizeShownChanged();
    void zoomControlsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildView();
    void setupKVO();
    void disableKVO();
    void observeFocusImage();
    void observePhoto(const ImageObjectPtr& photo);
    void observePreset();
    void photoCropChanged(bool aspectRatio);
    void initializeImageView(ImageView* view);
    void layOutImageViews();
    void configurePreviews();
    void removeImageViews();
    void reloadFinalPreview();
    void refreshWorker(bool reload);
    void refreshOriginalImage();
    void refreshFinalImageWithReload(bool reload);
    void updateLayoutControls();
    void updateZoomControls();
    void refreshIsActualImageSizeShown();
    void synchronizePreviews(bool fromFinal);
    ImageObjectPtr focusImage() const;
    MainWindowController* mainWindowController() const;
    // The final view when it is a fast view.
    ImageViewFast* finalFastView() const;

    // Fast preview.
    void reloadShownImagePart();
    void reprocessShownImagePart();
    void cleanImageProcessor();
    void runReprocessTimer(int milliseconds);
    void stopReprocessTimer();
    void shownImagePartProcessed(const QImage& image, quint64 photoVersion, quint64 partGeneration);

    QPointer<AppController> m_appController;
    QPointer<UndoManager> m_undoManager;
    GrayPointPickerTarget* m_grayPointTarget = nullptr;
    QPointer<QWidget> m_view; // reparented into the main window, which may delete it first
    QWidget* m_contentView = nullptr;
    QButtonGroup* m_layoutButtons = nullptr;
    QActionGroup* m_layoutActionGroup = nullptr;
    QList<QAction*> m_layoutActions;
    QToolButton* m_zoomButtons[4] = {};
    QToolButton* m_buttonSyncPreviews = nullptr;
    QToolButton* m_buttonQuickHelp = nullptr;

    QPointer<ImageView> m_originalImageView;
    QPointer<ImageView> m_finalImageView;
    ImageObjectPtr m_imageObject;
    bool m_kvoEnabled = false;
    QMetaObject::Connection m_focusConnection;
    QList<QMetaObject::Connection> m_photoConnections;
    QList<QMetaObject::Connection> m_presetConnections;
    ImageObjectPtr m_observedPhoto;

    bool m_fastPreviewMode = false;
    bool m_cropMode = false;
    bool m_isActualImageSizeShown = false;
    bool m_syncPreviews = true;
    bool m_zoomInControlsEnabled = false;
    bool m_zoomOutControlsEnabled = false;
    bool m_fitImageControlsEnabled = false;
    bool m_actualPixelsControlsEnabled = false;
    int m_layout = -1;
    double m_zoomFactor = 0.0;
    bool m_refreshScheduled = false;
    bool m_refreshReload = false;

    // The crop or straighten gesture in progress: its photo and settings before it.
    ImageObjectPtr m_gesturePhoto;
    SettingsSnapshot m_gestureBefore;

    QImage m_croppedOriginalImage;
    FastPreviewJob* m_job = nullptr;
    QTimer m_reprocessTimer;
    quint64 m_partGeneration = 0;
};
