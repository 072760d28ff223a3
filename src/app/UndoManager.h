#pragma once

#include "app/UndoStep.h"

#include <QUndoStack>

// The main window's undo stack, without a limit. Every edit a user makes registers
// one step after it was made; all registrations while one user event is handled
// form one step (an event serial, raised by a zero timer after the event, tells
// them apart), named by the last. Used on the GUI thread only.
//
// Panels do not call this directly: they edit through BatchRun (batch or focus
// rule), which takes the settings before the edit and registers here.
class UndoManager : public QUndoStack {
    Q_OBJECT

public:
    explicit UndoManager(QObject* parent = nullptr);

    // The photo's settings as a step keeps them; absent without settings.
    static SettingsSnapshot snapshot(const ImageObject& photo);

    // The step of an edit of the photos' settings already made; befores holds each
    // photo's settings before the edit, in the same order. A photo listed twice is
    // one change, with its first before. Without befores each photo's is the
    // entry of its settings history before its newest one (right for callers that
    // made exactly one update per photo). The afters are the settings now.
    void registerOperation(const QString& name, const QList<ImageObjectPtr>& photos,
        const QList<SettingsSnapshot>& befores = {});
    // The step of a turn or mirror queued for the photos: undone by the inverse one.
    void registerTransformation(
        const QString& name, const QList<ImageObjectPtr>& photos, int32_t transformation);
    // Any other step, such as a reset that reads the original again.
    void registerChanges(const QString& name, QList<UndoPhotoChange> changes);

    quint64 eventSerial() const { return m_eventSerial; }

private:
    void push(UndoStep* step);

    quint64 m_eventSerial = 0;
    bool m_serialTimerArmed = false;
};
