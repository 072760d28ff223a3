#pragma once

#include "documents/ImageObject.h"
#include "panels/SidePanelBase.h"

#include <QImage>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <atomic>
#include <functional>

class EffectsTableModel;
class QListView;
class QPushButton;

// The creative effects side panel: one row per effect type showing the focus
// photo with that effect alone, the type's name and whether the selected photos
// have it. A click on a row adds the effect to every selected photo or removes it
// from them; a button removes every effect from them. Each is one undo step.
class PanelEffectsController : public SidePanelBase {
    Q_OBJECT

public:
    // The state of a type when no photo is selected.
    static constexpr qint64 kNoSelectionState = 2147483647;

    explicit PanelEffectsController(QObject* parent = nullptr);
    ~PanelEffectsController() override;

    void sidePanelDidDisappear(SidePanel* panel) override;

    // 1 when every selected photo has an effect of the type, 0 when none has,
    // -1 when some have, kNoSelectionState without a selection.
    qint64 stateForEffectType(int effectType) const;

    // Drops the thumbnails and builds new ones of the focus photo off the GUI thread.
    void refreshPanel();
    // Adds the type's effect to the selected photos or removes it from them.
    void toggleEffect(int effectType);
    // Removes every effect from the selected photos.
    void clearEffects();

    // The nine thumbnails of the photo (a null picture for a type that could not be
    // rendered), from its processed preview thumbnail, else its original one; an
    // empty list without either. Safe on any thread.
    static QList<QImage> buildThumbnails(const ImageObjectPtr& photo);
    // Tests: a type whose render fails as a missing record would (-1: none).
    static void setFailingTypeForTesting(int effectType) { s_failingType = effectType; }
    // Tests: runs at the start of every build, on its thread (set while none runs).
    static void setBuildHookForTesting(std::function<void(const ImageObjectPtr&)> hook);

    EffectsTableModel* model() const { return m_model; }
    QListView* effectsTable() const { return m_table; }
    QPushButton* clearButton() const { return m_clearButton; }
    // Tests: the number of builds still running.
    int pendingBuilds() const { return m_pendingBuilds; }

signals:
    // A build's thumbnails were stored (only the newest build's are).
    void thumbnailsDelivered();

protected:
    void observeModel() override;
    void refresh() override { refreshPanel(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followFocusPhotoProcessing();
    void rowActivated(int row);

    EffectsTableModel* m_model = nullptr;
    QListView* m_table = nullptr;
    QPushButton* m_clearButton = nullptr;
    QMetaObject::Connection m_focusProcessing;
    quint64 m_generation = 0;
    int m_pendingBuilds = 0;
    static std::atomic<int> s_failingType;
    static std::function<void(const ImageObjectPtr&)> s_buildHook;
};
