#pragma once

#include "app/UndoManager.h"

#include <QList>
#include <QPointer>
#include <QString>

// One edit of photo settings by a side panel, under one of the two rules, ending in
// its undo step:
// - Batch rule: the photos are a copy of the browser selection taken once at the
//   start; the panel changes each photo that needs it and reports it with
//   updatePhoto() (or notePhotoUpdated() after a photo operation that updated
//   itself); photos it skips are not listed. finish() registers one step with the
//   updated photos under the last name set, and none when no photo was updated.
//   An action whose second change depends on the first calls beginSecondList()
//   between them: each list becomes its own registration, the first first, in
//   the same user event, so the user sees one step.
// - Focus rule: the one photo in focus; finish() updates it if the panel did not
//   and always registers the step, even when no value changed.
// The settings of every photo are taken when its list starts, as the step's
// befores. A gesture (slider drag) keeps one run from press to release:
// beginGesture() makes the photo keep one history entry for all its updates.
//
//     BatchRun run(appController->activeImagesForBatchAdjustment(), undoManager);
//     for (const ImageObjectPtr& photo : run.photos())
//         if (needsChange(*photo)) { change(*photo); run.updatePhoto(photo, false, name); }
//     run.finish();
class BatchRun {
public:
    enum class Rule { Batch, Focus };

    // The photos (null entries are dropped); the focus rule takes the first only.
    BatchRun(const QList<ImageObjectPtr>& photos, UndoManager* undoManager, Rule rule = Rule::Batch);
    // A run not finished registers nothing, but ends a gesture it began.
    ~BatchRun();
    BatchRun(const BatchRun&) = delete;
    BatchRun& operator=(const BatchRun&) = delete;

    Rule rule() const { return m_rule; }
    const QList<ImageObjectPtr>& photos() const { return m_photos; }

    // The photo's update after its settings were changed (refreshAuto when the
    // change made a group automatic, changed a compensation or applied a
    // configuration or preset); it is listed in the current list under name.
    void updatePhoto(const ImageObjectPtr& photo, bool refreshAuto, const QString& name = {});
    // The same for a photo whose own operation already made the update.
    void notePhotoUpdated(const ImageObjectPtr& photo, const QString& name = {});
    // The step's name; where it depends on the photo, the last one set wins.
    void setName(const QString& name);
    QString name() const { return m_name; }
    // The photos updated so far, in the first list and (after beginSecondList) the second.
    QList<ImageObjectPtr> updatedPhotos(int list = 0) const;

    // Ends the first list; the befores of the second are the settings now.
    void beginSecondList();
    void beginGesture();

    // Registers the lists (focus rule: updating the photo first when the panel did
    // not); a second call does nothing.
    void finish(bool refreshAutoIfNotUpdated = false);
    bool isFinished() const { return m_finished; }

private:
    struct List {
        QList<SettingsSnapshot> befores; // one per photo of m_photos
        QList<bool> updated;
    };
    void startList();
    void list(const ImageObjectPtr& photo, const QString& name);
    void endGesture();

    QList<ImageObjectPtr> m_photos;
    QPointer<UndoManager> m_undoManager;
    Rule m_rule;
    QList<List> m_lists;
    QString m_name;
    bool m_inGesture = false;
    bool m_finished = false;
};
