/*
 * Turns edits already made into UndoStep objects on the stack. The register methods each build a
 * list of changes, one way from settings and one way from transformations, and pass it through
 * registerChanges() to push(). There the step has the current event serial, which
 * UndoStep::mergeWith() compares to join steps of one event.
 */
#include "app/UndoManager.h"

#include <QTimer>

UndoManager::UndoManager(QObject* parent)
    : QUndoStack(parent)
{
    // Zero means no limit; QUndoStack accepts a limit only while it is empty, so this belongs in
    // the constructor.
    setUndoLimit(0);
}

SettingsSnapshot UndoManager::snapshot(const ImageObject& photo)
{
    return photo.settingsValues();
}

void UndoManager::registerOperation(
    const QString& name, const QList<ImageObjectPtr>& photos, const QList<SettingsSnapshot>& befores)
{
    QList<UndoPhotoChange> changes;
    for (qsizetype i = 0; i < photos.size(); ++i) {
        const ImageObjectPtr& photo = photos[i];
        // Skipping with continue keeps i in step with befores, so later photos still get their own
        // entry.
        if (!photo || std::any_of(changes.begin(), changes.end(), [&](const UndoPhotoChange& c) {
                return c.photo == photo;
            }))
            continue;
        SettingsSnapshot before = i < befores.size() ? befores[i] : std::nullopt;
        // The newest history entry is the edit itself: with A, B, C the before is B. A history of
        // one entry gives none.
        if (!before) {
            const QList<SettingsValues> history = photo->imageSettingsUndoHistoryValues();
            if (history.size() >= 2)
                before = history[history.size() - 2];
        }
        UndoPhotoChange change { photo, { before, {} }, { snapshot(*photo), {} } };
        // Without a known before there is nothing to restore: the photo keeps its settings.
        if (!before)
            change.after.settings = std::nullopt;
        changes.append(std::move(change));
    }
    registerChanges(name, std::move(changes));
}

void UndoManager::registerTransformation(
    const QString& name, const QList<ImageObjectPtr>& photos, int32_t transformation)
{
    if (transformation == ImageObject::ImageTransformationNone)
        return;
    QList<UndoPhotoChange> changes;
    // The settings stay absent on both sides, so undo and redo only queue a turn: a clockwise one
    // is undone by a counterclockwise one.
    for (const ImageObjectPtr& photo : photos) {
        if (photo)
            changes.append({ photo, { std::nullopt, { UndoStep::inverseTransformation(transformation) } },
                { std::nullopt, { transformation } } });
    }
    registerChanges(name, std::move(changes));
}

void UndoManager::registerChanges(const QString& name, QList<UndoPhotoChange> changes)
{
    // An empty step would show in the Edit menu and do nothing.
    if (changes.isEmpty())
        return;
    push(new UndoStep(name, std::move(changes), m_eventSerial));
}

void UndoManager::push(UndoStep* step)
{
    // The serial rises once the event that made this registration is done, so
    // every registration of that event merges into the step at the top.
    if (!m_serialTimerArmed) {
        // One timer serves the whole event: two registrations with serial 4 both keep 4, then the
        // timer raises it to 5 for the next event.
        m_serialTimerArmed = true;
        QTimer::singleShot(0, this, [this] {
            ++m_eventSerial;
            m_serialTimerArmed = false;
        });
    }
    // The stack owns the step from here and deletes it when it merges into the top one, so step
    // must not be used afterwards.
    QUndoStack::push(step);
}
