#pragma once

#include "documents/ImageObject.h"
#include "presets/SettingsValues.h"

#include <QList>
#include <QUndoCommand>
#include <memory>

// A photo's settings as one side of an undo step: a plain value; absent where the
// step leaves the settings alone.
using SettingsSnapshot = std::optional<SettingsValues>;

// What one side of a step restores on a photo: its settings (none: left as they
// are) and then the turns and mirrors to apply, in order.
struct UndoPhotoState {
    SettingsSnapshot settings;
    QList<int32_t> transformations;
};

// One photo of a step with the state before and after the edit.
struct UndoPhotoChange {
    ImageObjectPtr photo;
    UndoPhotoState before;
    UndoPhotoState after;
};

// One named step of the Edit menu: the photos it covers (held alive, even after
// they left the document) with, for each, the state before and after the edit.
// Undo restores the befores, the last change first; Redo the afters in order. Each
// restore goes through the photo, which updates itself (new version, history entry,
// thumbnail re-processed). The step is pushed after the edit was made, so its first
// redo, which QUndoStack::push calls, does nothing. Steps of one user event (the
// same event serial) merge into one, the later name winning.
class UndoStep : public QUndoCommand {
public:
    UndoStep(const QString& name, QList<UndoPhotoChange> changes, quint64 eventSerial);

    void undo() override;
    void redo() override;
    int id() const override { return kId; }
    bool mergeWith(const QUndoCommand* other) override;

    const QList<UndoPhotoChange>& changes() const { return m_changes; }
    // The photos of the step in order, each once.
    QList<ImageObjectPtr> photos() const;
    quint64 eventSerial() const { return m_eventSerial; }

    // Puts the photo into the state: the settings copied into its own, then its
    // update; then the transformations queued on the batch processor.
    static void restore(const ImageObjectPtr& photo, const UndoPhotoState& state);
    // The turn or mirror that takes the given one back.
    static int32_t inverseTransformation(int32_t transformation);

    static constexpr int kId = 0x474c4d;

private:
    QList<UndoPhotoChange> m_changes;
    quint64 m_eventSerial;
    bool m_applied = true; // the edit is made when the step is pushed
};
