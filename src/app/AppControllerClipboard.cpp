/*
 * Carries the settings of one selected photo through the dialog into a newly built ImageSettings,
 * then hands it to one of three receivers: an existing preset, the sink for new presets, or the
 * clipboard. The receiver is picked before the dialog opens and runs after it finishes, so opening
 * returns before anything is copied. Pasting works from the stored settings plus two crop flags
 * kept beside them. The item rules read that clipboard together with the selection and the export
 * and batch states.
 */
#include "app/AppController.h"
#include "app/ImagesArrayController.h"
#include "app/MainWindowController.h"
#include "app/UndoManager.h"
#include "app/UndoNames.h"
#include "dialogs/CopyImageSettingsWindowController.h"
#include "documents/ImageMetadata.h"
#include "export/BatchProcessor.h"
#include "export/ExportEngine.h"
#include "presets/EffectPreset.h"
#include "presets/ImageSettings.h"
#include "presets/MetadataPreset.h"
#include "presets/ProcessingPreset.h"

#include <QMainWindow>
#include <QVariant>

// The settings clipboard (copy through the copy-settings dialog, paste onto
// the selected photos), the same dialog flow for saving a preset from a
// photo, and the enabling rules of the application controller's items.

namespace {

using R = CopySettingsRules;

// Text for a dialog row; a missing value or an empty optional becomes an empty string. The
// optionals are unpacked by hand because QVariant::toString has no built-in conversion for them.
QString variantText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    if (value.canConvert<std::optional<QString>>()) {
        const auto text = value.value<std::optional<QString>>();
        if (value.metaType() == QMetaType::fromType<std::optional<QString>>())
            return text.value_or(QString());
    }
    if (value.metaType() == QMetaType::fromType<std::optional<double>>()) {
        const auto number = value.value<std::optional<double>>();
        // QString::number keeps six significant digits by default: 0.00125 gives "0.00125", but
        // 1234567 gives "1.23457e+06".
        return number ? QString::number(*number) : QString();
    }
    return value.toString();
}

} // namespace

CopyImageSettingsWindowController* AppController::copyImageSettingsWindowController()
{
    // The QPointer turns null when the dialog is destroyed, for instance with its parent window,
    // and the next call then builds a new one.
    if (!m_copyImageSettingsWindowController) {
        QWidget* parent = m_mainWindowController ? m_mainWindowController->window() : nullptr;
        m_copyImageSettingsWindowController = new CopyImageSettingsWindowController(parent);
    }
    return m_copyImageSettingsWindowController;
}

void AppController::copySelectedImageSettings(QObject* sender)
{
    Q_UNUSED(sender);
    copySelectedImageSettingsForPresetCreation(false, nullptr);
}

void AppController::copySelectedImageSettingsForPresetCreation(
    bool createPreset, const std::shared_ptr<UserPreset>& preset)
{
    const QList<ImageObjectPtr> selected = selectedImages();
    if (selected.size() != 1)
        return;
    const ImageObjectPtr& photo = selected.first();
    CopyImageSettingsWindowController* d = copyImageSettingsWindowController();
    d->setCreatingNewUserPreset(createPreset);
    d->setName(preset ? preset->name().value_or(QString()) : QStringLiteral("New preset"));
    d->setImageSettings(photo->settings());
    const std::shared_ptr<ImageMetadata> metadata = photo->metadata();
    const auto& rows = d->rules().metadataSettings();
    // Every row is written, with an empty string when the photo has no metadata, because the
    // reused dialog would otherwise keep the previous photo's values.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QByteArray key = rows[i].key.toLatin1();
        d->rules().setRowValue(i, metadata ? variantText(metadata->property(key.constData())) : QString());
    }

    std::function<void(std::shared_ptr<ImageSettings>)> handler;
    if (createPreset && preset) {
        // The captured pointer keeps the preset alive while the dialog is open. The object is
        // filled in place, so its other holders see the update.
        handler = [preset](std::shared_ptr<ImageSettings> s) { preset->copyDataFrom(*s); };
    } else if (createPreset) {
        handler = [this](std::shared_ptr<ImageSettings> s) {
            if (m_newPresetSink)
                m_newPresetSink(std::move(s));
        };
    } else {
        handler = [this](std::shared_ptr<ImageSettings> s) {
            // Not null here: the finishing method returns without calling the handler when the
            // dialog is gone.
            const CopyImageSettingsWindowController* dialog = m_copyImageSettingsWindowController;
            m_copiedImageSettings = std::move(s);
            // The choices as they stand now, read again by every paste.
            m_copiedCropAspectRatio = dialog->flag(R::CropAspectRatio);
            m_copiedCropAndStraighten
                = dialog->flag(R::CropAndStraighten) && !dialog->creatingNewUserPreset();
            if (m_mainWindowController)
                m_mainWindowController->refreshBrowserControls();
        };
    }
    // All uses share one dialog, so a connection left from an earlier call would run its old
    // handler as well when the dialog finishes.
    disconnect(m_copySheetConnection);
    m_copySheetConnection = connect(d, &QDialog::finished, this, [this, handler](int result) {
        disconnect(m_copySheetConnection);
        // QDialog::Rejected is 0, so cancelling leaves clipboard and presets untouched.
        if (result != 0)
            finishCopySelectedImageSettingsWithCompletionHandler(handler);
    });
    d->open();
}

void AppController::finishCopySelectedImageSettingsWithCompletionHandler(
    const std::function<void(std::shared_ptr<ImageSettings>)>& handler)
{
    const CopyImageSettingsWindowController* d = m_copyImageSettingsWindowController;
    if (!d || !handler)
        return;
    const std::shared_ptr<ImageSettings> src = d->imageSettings();
    auto s = std::make_shared<ImageSettings>();
    if (d->creatingNewUserPreset())
        s->setName(d->name());
    if (d->flag(R::ProcessingOptions)) {
        const std::shared_ptr<ProcessingPreset> p = src ? src->processingPreset() : nullptr;
        const std::shared_ptr<ProcessingPreset> q = s->processingPreset();
        if (q) {
            if (d->flag(R::CropAspectRatio)) {
                std::optional<QString> ratio = p ? p->cropAspectRatio() : std::nullopt;
                // A source without a ratio is passed on as "Free", so a paste replaces the
                // target's ratio with a definite value.
                q->setCropAspectRatio(ratio ? ratio : std::optional<QString>(QStringLiteral("Free")));
            }
            // A new preset gets neither rectangle nor angle, even with the choice ticked. Without
            // source settings a clipboard copy gets an empty rectangle and angle 0.
            if (d->flag(R::CropAndStraighten) && !d->creatingNewUserPreset()) {
                s->setCropRect(src ? src->cropRect() : QRectF());
                s->setStraightenAngle(src ? src->straightenAngle() : Number(Decimal(0)));
            }
            if (p) {
                if (d->flag(R::Color))
                    q->copyColorCorrectionSettingsFromPreset(*p);
                if (d->flag(R::Exposure))
                    q->copyExposureSettingsFromPreset(*p);
                if (d->flag(R::Contrast))
                    q->copyContrastSettingsFromPreset(*p);
                if (d->flag(R::Saturation))
                    q->copySaturationSettingsFromPreset(*p);
                if (d->flag(R::Sharpening))
                    q->copySharpeningSettingsFromPreset(*p);
                if (d->flag(R::LuminanceNoise))
                    q->copyLuminanceNoiseSettingsFromPreset(*p);
                if (d->flag(R::ColorNoise))
                    q->copyColorNoiseSettingsFromPreset(*p);
            }
        }
    } else {
        // The new settings object can come with a processing preset of its own, which must go when
        // processing was not chosen.
        s->setProcessingPreset(nullptr);
    }
    if (d->flag(R::Effects)) {
        // Set even when the effect list is empty, which keeps "no effects" apart from "effects not
        // chosen".
        s->setDefinesEffects(true);
        s->setEffectValues(src ? src->effectValues() : QList<EffectPresetValues>());
    }
    if (d->flag(R::Metadata)) {
        if (!s->metadataPreset())
            s->setMetadataPreset(std::make_shared<MetadataPreset>());
        const std::shared_ptr<MetadataPreset> m = s->metadataPreset();
        if (d->flag(R::GpsInfo))
            m->copyGpsDataFrom(src ? src->metadataPreset().get() : nullptr);
        // Only ticked rows are taken, with the value the dialog row holds rather than a fresh look
        // at the photo's metadata.
        for (const R::MetadataFieldSetting& row : d->rules().metadataSettings())
            if (row.useFlag)
                m->setValueForKey(row.key, row.value);
    }
    handler(s);
}

void AppController::pasteImageSettings(QObject* sender)
{
    Q_UNUSED(sender);
    const std::shared_ptr<ImageSettings> c = m_copiedImageSettings;
    if (!c)
        return;
    const QList<ImageObjectPtr> photos = activeImagesForBatchAdjustment();
    QList<SettingsSnapshot> befores;
    for (const ImageObjectPtr& photo : photos) {
        // Must precede every change to the photo. Entry i here belongs to entry i of photos, and
        // both lists go to the undo manager together.
        befores.append(UndoManager::snapshot(*photo));
        const std::shared_ptr<ImageSettings> own = photo->settings();
        bool cropChanged = false;
        if (own) {
            // Covers the direct writes to the settings and is released with this block, before the
            // calls on the photo below.
            std::lock_guard lock(photo->mutex());
            // The ratio flag alone is not enough: the clipboard has no processing preset when the
            // processing options were left out.
            if (m_copiedCropAspectRatio && own->processingPreset() && c->processingPreset()) {
                own->processingPreset()->setCropAspectRatio(c->processingPreset()->cropAspectRatio());
                cropChanged = true;
            }
            if (m_copiedCropAndStraighten) {
                own->setCropRect(c->cropRect());
                own->setStraightenAngle(c->straightenAngle());
                cropChanged = true;
            }
        }
        if (cropChanged) {
            photo->adjustCropRectIfNecessary();
            // A new crop or angle changes what the analysis sees; the preset
            // below updates the photo only when it brings processing or effects.
            photo->setNeedToAnalyzeOriginalImage(true);
        }
        photo->applyUserPreset(*c);
        // Without this condition a paste that brings processing or effects would update the photo
        // twice.
        if (cropChanged && !c->definesProcessing() && !c->definesEffects())
            photo->updateImageFromSettingsRefreshingAuto(false);
    }
    processUnfinishedImagesIfRequired();
    // Registered once after the loop, so a paste onto five photos is one undo step; without a main
    // window none is recorded.
    if (UndoManager* undo = m_mainWindowController ? m_mainWindowController->undoManager() : nullptr)
        undo->registerOperation(QString::fromUtf8(UndoNames::kPasteSettings), photos, befores);
}

bool AppController::validateUserInterfaceItem(QObject* item) const
{
    if (!item)
        return false;
    // Every item is off while an export runs (the export items' own rule says so too).
    if (m_isExportInProgress ? m_isExportInProgress() : !validateExportItem(nullptr))
        return false;
    // An item without this property gives an empty selector, matches no rule below and stays
    // enabled.
    const QByteArray selector = item->property("selector").toByteArray();
    const qint64 n = m_imagesArrayController->selectionIndexes().size();
    if (selector == "removeSelectedImages" || selector == "duplicateSelectedImages"
        || selector == "showOriginalFilesInFinder" || selector == "moveOriginalFilesToTrash"
        || selector == "resetAdjustments" || selector == "clearEffects" || selector == "resetTransformations"
        || selector == "restoreOriginal")
        return n > 0;
    // The selection count cannot decide these, since the tag may point at all shown photos: tag
    // 102 means all shown with payload 2, tag 2 the selection.
    if (selector == "exportImagesToFiles" || selector == "exportImageSettings"
        || selector == "exportOriginalImagesWithSettings" || selector == "exportToDropbox"
        || selector == "startSharingWithService" || selector == "startLightroomExport"
        || selector == "startCompanionApplicationExport")
        return validateExportItem(item);
    if (selector == "copySelectedImageSettings")
        return n == 1;
    if (selector == "pasteImageSettings")
        return n > 0 && hasImageSettingsToPaste();
    if (selector == "transformImages")
        return n > 0
            && !(m_isBatchBusy ? m_isBatchBusy() : BatchProcessor::sharedBatchProcessor()->isProcessing());
    if (selector == "resetCropStraighten") {
        // One selected photo with something to reset is enough; photos without settings values are
        // passed over, and an empty selection gives false.
        for (const ImageObjectPtr& photo : selectedImages())
            if (const auto values = photo->settingsValues(); values && values->requiresCropStraighten())
                return true;
        return false;
    }
    if (selector == "focusOnNextSelectedImage" || selector == "focusOnPreviousSelectedImage")
        return n > 1;
    return true;
}
