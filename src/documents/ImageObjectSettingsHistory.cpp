// Settings changes of a photo, their undo and redo histories, the photo-level edits
// built on them, and the place of the photo's settings file.
#include "documents/ImageMetadata.h"
#include "documents/ImageObject.h"
#include "documents/SettingsSignalHold.h"
#include "engine/Image.h"
#include "engine/ImageProcessor.h"
#include "graphics/BitmapFunctions.h"
#include "platform/appkit/FileOverwriteRule.h"
#include "presets/EffectPreset.h"
#include "presets/ImageSettings.h"
#include "presets/MetadataPreset.h"
#include "presets/ProcessingPreset.h"
#include "presets/UserPreset.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace {

// Copies the file through a temporary file in the target's folder that is renamed
// over the target once complete, so an existing target is replaced whole or not at all.
bool copyFileReplacing(const QString& from, const QString& to)
{
    // The source is opened before the QSaveFile exists, so an unreadable original leaves the
    // target's folder untouched.
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk;
    // Reads 1 MiB at a time, so memory use does not grow with the file. An empty chunk means
    // either the end of the file or a read error, which is why the error state is checked after
    // the loop and before the commit.
    while (!(chunk = source.read(1 << 20)).isEmpty()) {
        if (target.write(chunk) != chunk.size()) {
            target.cancelWriting();
            return false;
        }
    }
    if (source.error() != QFileDevice::NoError) {
        target.cancelWriting();
        return false;
    }
    if (!target.commit())
        return false;
    // The copy keeps the original's permissions, as a file manager's copy would.
    QFile::setPermissions(to, source.permissions());
    return true;
}

// The canonical path resolves links and relative parts, so two spellings of one file compare
// equal. It is empty for a file that does not exist, and the first test keeps two missing files
// from counting as the same one.
bool isSameFile(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

} // namespace

// Scopes nest on one thread: changeSettings opens one inside
// updateImageFromSettingsRefreshingAuto, for example. The mutex therefore has to be recursive, and
// the depth, changed only while it is held, tells the outermost scope from the inner ones.
ImageObject::SignalsAfterUnlock::SignalsAfterUnlock(const ImageObject& photo)
    : m_photo(photo)
{
    m_photo.m_mutex.lock();
    ++m_photo.m_signalsAfterUnlockDepth;
}

// An inner scope leaves the queue for the outermost one. That one moves the queue into a local
// list while still locked, then unlocks and runs the notifications in the order they were queued,
// so a receiver may take the mutex or change the photo again.
ImageObject::SignalsAfterUnlock::~SignalsAfterUnlock()
{
    std::vector<std::function<void()>> due;
    if (--m_photo.m_signalsAfterUnlockDepth == 0)
        due.swap(m_photo.m_signalsAfterUnlock);
    m_photo.m_mutex.unlock();
    for (const std::function<void()>& notify : due)
        notify();
}

// Once the mutex is taken here, a depth above zero can only come from a scope of this same thread,
// since another thread's scope would still be holding the mutex. The notification is then queued;
// otherwise it runs at once, after the local lock is gone.
void ImageObject::emitAfterUnlock(std::function<void()> notify) const
{
    {
        std::lock_guard lock(m_mutex);
        if (m_signalsAfterUnlockDepth > 0) {
            m_signalsAfterUnlock.push_back(std::move(notify));
            return;
        }
    }
    notify();
}

// The path for edits of the settings: the change runs under the mutex, and the notification for
// the named parts follows the unlock. It neither raises the version nor records history; callers
// do that through updateImageFromSettingsRefreshingAuto. The callback has finished when this
// returns, so it may capture locals by reference.
void ImageObject::changeSettings(int parts, const std::function<void(ImageSettings&)>& change)
{
    SignalsAfterUnlock lock(*this);
    if (!m_settings)
        return;
    {
        SettingsSignalHold hold(*m_settings);
        change(*m_settings);
    }
    // The lambda carries its own copy of the pointer, so the notification concerns the object that
    // was changed even if m_settings is set anew before it runs.
    emitAfterUnlock([settings = m_settings, parts] { SettingsSignalHold::notify(*settings, parts); });
}

// To be called with the mutex held inside a SignalsAfterUnlock scope: the read and the write of
// the version are two steps, and versionChanged has to wait for the unlock.
void ImageObject::raiseVersionLocked()
{
    m_version = m_version + 1;
    emitAfterUnlock([this] { emit versionChanged(); });
}

std::optional<SettingsValues> ImageObject::settingsValues() const
{
    std::lock_guard lock(m_mutex);
    return m_settings ? std::optional(m_settings->values()) : std::nullopt;
}

namespace {

std::shared_ptr<ImageSettings> settingsMadeOf(const SettingsValues& values)
{
    auto settings = std::make_shared<ImageSettings>();
    settings->setValues(values);
    return settings;
}

QList<std::shared_ptr<ImageSettings>> settingsMadeOf(const QList<SettingsValues>& history)
{
    QList<std::shared_ptr<ImageSettings>> made;
    for (const SettingsValues& entry : history)
        made.append(settingsMadeOf(entry));
    return made;
}

} // namespace

// Only the values are taken under the mutex; the new object is built from them afterwards. Null
// when the photo has no settings.
std::shared_ptr<ImageSettings> ImageObject::copyOfSettings() const
{
    const std::optional<SettingsValues> values = settingsValues();
    return values ? settingsMadeOf(*values) : nullptr;
}

QList<SettingsValues> ImageObject::imageSettingsUndoHistoryValues() const
{
    std::lock_guard lock(m_mutex);
    return m_imageSettingsUndoHistory;
}

QList<SettingsValues> ImageObject::imageSettingsRedoHistoryValues() const
{
    std::lock_guard lock(m_mutex);
    return m_imageSettingsRedoHistory;
}

// Each entry becomes a new ImageSettings object, in history order, so changing one of them does
// not alter the recorded history.
QList<std::shared_ptr<ImageSettings>> ImageObject::imageSettingsUndoHistory() const
{
    return settingsMadeOf(imageSettingsUndoHistoryValues());
}

QList<std::shared_ptr<ImageSettings>> ImageObject::imageSettingsRedoHistory() const
{
    return settingsMadeOf(imageSettingsRedoHistoryValues());
}

// The undo history holds the state after each change, so its last entry is the current state.
// During a gesture the first change appends an entry and later ones overwrite it: from [A], three
// slider steps give [A, B1], [A, B2], [A, B3], and one undo leads back to A.
void ImageObject::incrementImageVersion()
{
    // Versions rise on the GUI thread and on the photo's queue: the version and the
    // history entry it records change together.
    SignalsAfterUnlock lock(*this);
    raiseVersionLocked();
    if (m_settings) {
        if (m_inSettingsGesture && m_gestureEntryRecorded && !m_imageSettingsUndoHistory.isEmpty())
            m_imageSettingsUndoHistory.last() = m_settings->values();
        else
            m_imageSettingsUndoHistory.append(m_settings->values());
        m_gestureEntryRecorded = m_inSettingsGesture;
    }
    // A new change starts a new branch, so states undone earlier can no longer be redone.
    // Restoring from history must therefore not come through here.
    m_imageSettingsRedoHistory.clear();
}

void ImageObject::restoreSettings(const ImageSettings& settings)
{
    restoreSettings(settings.values());
}

// Counts as a new change: it adds a history entry and empties the redo history, unlike
// restoreSettingsFromHistory. Passing false keeps the automatic values that came with the restored
// settings.
void ImageObject::restoreSettings(const SettingsValues& settings)
{
    if (!m_settings)
        return;
    emit settingsAboutToChange();
    changeSettings(SettingsSignalHold::Whole, [&](ImageSettings& own) { own.setValues(settings); });
    emit settingsChanged();
    updateImageFromSettingsRefreshingAuto(false);
}

// Clearing the recorded flag makes the first change of this gesture append its own entry instead
// of overwriting the one before it.
void ImageObject::beginSettingsGesture()
{
    std::lock_guard lock(m_mutex);
    m_inSettingsGesture = true;
    m_gestureEntryRecorded = false;
}

// Records nothing itself: the entry written by the gesture's last change already holds the final
// state.
void ImageObject::endSettingsGesture()
{
    std::lock_guard lock(m_mutex);
    m_inSettingsGesture = false;
    m_gestureEntryRecorded = false;
}

void ImageObject::updateImageFromSettingsRefreshingAuto(bool refreshAuto)
{
    // One step under the mutex: the final image drops, the automatic values come back and
    // the version rises; every notification follows the unlock.
    SignalsAfterUnlock lock(*this);
    releaseFinalImageData();
    // The automatic values are refreshed only when asked for and when both a processing preset and
    // an analysis exist; the version rises in any case.
    if (refreshAuto && m_settings && m_settings->processingPreset()) {
        if (const std::shared_ptr<ProcessingPreset> analysed = autoProcessingPreset()) {
            changeSettings(SettingsSignalHold::Processing, [&](ImageSettings& settings) {
                settings.processingPreset()->copyCompensatedAutoSettingsFromPreset(*analysed);
            });
        }
    }
    // Has to follow the refresh above, so that the history entry contains the refreshed automatic
    // values.
    incrementImageVersion();
    runPreviewThumbnailReprocessTimer(0.01);
}

// The state to return to is the entry before the last. With [A, B, C], C moves to the redo
// history, and B is restored while staying the last undo entry.
void ImageObject::undoLastImageSettingsChange()
{
    SettingsValues entry;
    {
        // The histories are changed in a block of their own, so that restoreSettingsFromHistory
        // emits settingsAboutToChange with the mutex free.
        std::lock_guard lock(m_mutex);
        if (m_imageSettingsUndoHistory.isEmpty())
            return;
        m_imageSettingsRedoHistory.append(m_imageSettingsUndoHistory.takeLast());
        // The first entry is the settings of the photo's first state: nothing before it to restore.
        if (m_imageSettingsUndoHistory.isEmpty() || !m_settings)
            return;
        entry = m_imageSettingsUndoHistory.last();
    }
    restoreSettingsFromHistory(entry);
}

// Here the moved entry is itself the state to restore. After undoing C from [A, B, C], redo takes
// C back, the undo history is [A, B, C] again and C is applied.
void ImageObject::redoLastImageSettingsChange()
{
    SettingsValues entry;
    {
        std::lock_guard lock(m_mutex);
        if (m_imageSettingsRedoHistory.isEmpty() || !m_settings)
            return;
        entry = m_imageSettingsRedoHistory.takeLast();
        m_imageSettingsUndoHistory.append(entry);
    }
    restoreSettingsFromHistory(entry);
}

// Raises the version through raiseVersionLocked and not incrementImageVersion, which would append
// the restored state as a new entry and clear the redo history the caller has just arranged.
void ImageObject::restoreSettingsFromHistory(const SettingsValues& entry)
{
    emit settingsAboutToChange();
    {
        SignalsAfterUnlock lock(*this);
        changeSettings(
            SettingsSignalHold::Whole, [&](ImageSettings& settings) { settings.setValues(entry); });
        emitAfterUnlock([this] { emit settingsChanged(); });
        releaseFinalImageData();
        raiseVersionLocked();
    }
    runPreviewThumbnailReprocessTimer(0.01);
}

// Processing, effects and metadata are applied independently, each only if the preset defines it.
// The refresh at the end runs once for processing and effects together.
void ImageObject::applyUserPreset(const UserPreset& preset)
{
    if (!m_settings)
        return;
    bool changed = false;
    if (preset.definesProcessing() && m_settings->processingPreset()) {
        changeSettings(SettingsSignalHold::Processing, [&](ImageSettings& settings) {
            settings.processingPreset()->copyDefinedFieldsFromPreset(*preset.processingPreset());
        });
        // The crop is checked after the copy because the preset may have brought a new aspect
        // ratio, which the existing crop rectangle then has to match.
        adjustCropRectIfNecessary();
        if (preset.processingPreset()->cropAspectRatio())
            setNeedToAnalyzeOriginalImage(true);
        changed = true;
    }
    if (preset.definesEffects()) {
        changeSettings(SettingsSignalHold::Effects, [&](ImageSettings& settings) {
            settings.addEffects(preset.effects(), UserPreset::kNotFound, false, true);
        });
        changed = true;
    }
    if (preset.definesMetadata()) {
        // Metadata is no settings change: no version, no history entry.
        if (const std::shared_ptr<ImageMetadata> meta = metadata())
            meta->copyDefinedFieldsFrom(*preset.metadataPreset());
    }
    if (changed)
        updateImageFromSettingsRefreshingAuto(true);
}

// The point is in pixels of the cropped original, and its fractions are cut off: 10.9 becomes 10.
// The engine writes its result into engineValues, from which only the colour correction is taken
// over.
void ImageObject::setGrayImagePoint(QPointF point)
{
    if (!m_settings || !m_settings->processingPreset())
        return;
    std::unique_ptr<Image> record = CreateImageRecordFromCGImage(croppedOriginalImage());
    if (!record)
        return;
    // The engine works on plain values taken under the mutex; the picked colour
    // correction is then brought back into the settings under it.
    ProcessingPresetValues base;
    {
        std::lock_guard lock(m_mutex);
        base = m_settings->processingPreset()->values();
    }
    GLMCPP::ProcessingPreset engineValues = ProcessingPreset::engineRecord(base);
    const std::shared_ptr<ImageMetadata> meta = metadata();
    std::unique_ptr<GLMCPP::ImageProcessor> processor(createImageProcessor(GLMCPP::ImageProcessorTypeSIMD,
        record.get(), &engineValues, meta ? int(meta->exifISOSpeedIfReasonable()) : 0));
    if (!processor)
        return;
    processor->setGrayPoint(int(point.x()), int(point.y()));
    // The processor was given raw pointers to the record and to engineValues, so it is destroyed
    // before the record is.
    processor.reset();
    record.reset();
    const ProcessingPresetValues picked = ProcessingPreset::valuesFromEngineRecord(base, engineValues);
    changeSettings(SettingsSignalHold::Processing, [&](ImageSettings& settings) {
        // Only this one group is copied, so edits made to other groups while the engine was
        // working are kept.
        settings.processingPreset()->copyGroupSettingsFromValues(picked, "colorCorrection");
    });
    // As any other change: the final image drops and the thumbnail is made again.
    updateImageFromSettingsRefreshingAuto(false);
}

// Effects stay as they are. Passing true below puts the analysed automatic values, if there are
// any, back over the reset ones.
void ImageObject::resetAdjustments()
{
    if (!m_settings || !m_settings->processingPreset())
        return;
    changeSettings(SettingsSignalHold::Processing,
        [](ImageSettings& settings) { settings.processingPreset()->resetAllProcessing(); });
    updateImageFromSettingsRefreshingAuto(true);
}

void ImageObject::restoreOriginal()
{
    if (!m_settings)
        return;
    changeSettings(SettingsSignalHold::Processing | SettingsSignalHold::Effects, [](ImageSettings& settings) {
        if (settings.processingPreset())
            settings.processingPreset()->resetAllProcessing();
        settings.clearEffects();
    });
    // Called after changeSettings has returned, with the mutex free: the reload runs on the
    // photo's queue and takes the mutex there while this thread waits. Its closing
    // resetCropStraighten also refreshes the image and records the reset above.
    resetTransformations();
}

// An empty list returns before anything is notified or recorded, so it leaves no undo step.
void ImageObject::removeEffectsAtIndexes(const std::vector<quint64>& indexes)
{
    if (indexes.empty() || !m_settings)
        return;
    changeSettings(SettingsSignalHold::Effects,
        [&](ImageSettings& settings) { settings.removeEffectsAtIndexes(indexes); });
    updateImageFromSettingsRefreshingAuto(false);
}

// Matching positions are collected first and removed in one call, so the list does not change
// while it is walked. With effects of types 3, 5, 3 and a request for type 3, the positions are 0
// and 2. Null entries are skipped, and no match means no change.
void ImageObject::removeEffectsWithTypeIndexes(const std::vector<int32_t>& effectTypes)
{
    if (!m_settings)
        return;
    std::vector<quint64> positions;
    {
        std::lock_guard lock(m_mutex);
        const auto& effects = m_settings->effects();
        for (qsizetype i = 0; i < effects.size(); ++i) {
            if (effects[i]
                && std::find(effectTypes.begin(), effectTypes.end(), effects[i]->effectType())
                    != effectTypes.end())
                positions.push_back(quint64(i));
        }
    }
    removeEffectsAtIndexes(positions);
}

void ImageObject::clearEffects()
{
    if (!m_settings || m_settings->effects().isEmpty())
        return;
    changeSettings(SettingsSignalHold::Effects, [](ImageSettings& settings) { settings.clearEffects(); });
    updateImageFromSettingsRefreshingAuto(false);
}

// The suffix follows the full name, extension included: photo.jpg gives photo.jpg.glmconfig, so
// photo.jpg and photo.png in one folder have separate settings files.
QString ImageObject::settingsFilePathForPath(const QString& path)
{
    return path + QStringLiteral(".glmconfig");
}

// A missing file returns false without a notification. An existing one is announced as a whole
// change whether or not reading succeeds. No version or history entry is made here.
bool ImageObject::readSettingsFromFile()
{
    if (!m_settings)
        return false;
    const QString file = settingsFilePathForPath(path());
    if (!QFileInfo::exists(file))
        return false;
    bool read = false;
    changeSettings(SettingsSignalHold::Whole,
        [&](ImageSettings& settings) { read = settings.readFromFileAtPath(file); });
    return read;
}

// Without a directory the settings are written beside the original, and the copy flag and
// overwrite code play no part. With one, the photo is copied first if asked, because the final
// name of the copy decides the name of the settings file.
bool ImageObject::exportImageSettingsToDirectory(
    const std::optional<QString>& directory, bool copyOriginalFile, quint64* fileOverwriteCode)
{
    // The text is made from a copy, so edits on the GUI thread meanwhile do not mix in.
    const std::shared_ptr<ImageSettings> settings = copyOfSettings();
    if (!settings)
        return false;
    const QString original = path();
    if (!directory)
        return settings->writeToFileAtPath(settingsFilePathForPath(original));

    const QFileInfo folder(*directory);
    if (!folder.exists() || !folder.isDir())
        return false;
    const QDir dir(*directory);
    QString name = QFileInfo(original).fileName();
    // Set only when this call has made a copy, so the cleanup after a failed settings write cannot
    // delete the original.
    std::optional<QString> copied;
    if (copyOriginalFile) {
        const std::optional<QString> target
            = FileOverwriteRule::finalPathForPath(dir.filePath(name), fileOverwriteCode);
        if (!target)
            return true; // skipped: the photo counts as done
        // A target that is the original itself (the original's own folder with
        // "replace") already holds the copy: the original is never removed or rewritten.
        if (!isSameFile(*target, original)) {
            if (!copyFileReplacing(original, *target))
                return false;
            copied = *target;
        }
        // The overwrite rule may return another name, and the settings file has to follow it: a
        // copy named a-1.jpg gets a-1.jpg.glmconfig.
        name = QFileInfo(*target).fileName();
    }
    if (!settings->writeToFileAtPath(settingsFilePathForPath(dir.filePath(name)))) {
        if (copied)
            QFile::remove(*copied);
        return false;
    }
    return true;
}
