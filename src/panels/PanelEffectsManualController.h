#pragma once

#include "documents/ImageObject.h"
#include "engine/LABColor.h"
#include "panels/ClickableLabelDelegate.h"
#include "panels/SidePanelBase.h"
#include "presets/EffectPreset.h"

#include <QByteArray>
#include <QList>
#include <QTimer>
#include <memory>

class ColorWell;
class EffectListModel;
class QAbstractSlider;
class QCheckBox;
class QComboBox;
class QLabel;
class QListView;
class QMenu;
class QPushButton;
class QSlider;
class QVBoxLayout;

// The manual effects side panel: the focus photo's effects in order, to extend
// from a menu of the nine types, shorten, reorder by buttons or dragging, and
// the parameters of the selected effects with their strength and blending mode.
// Edits are coalesced: they restart a 10 ms timer whose firing updates the photo
// once with one undo step; a tint choice and a label reset update at once.
class PanelEffectsManualController : public SidePanelBase, public ClickableLabelDelegate {
    Q_OBJECT

public:
    static constexpr int kReprocessMilliseconds = 10;
    struct NamedTint {
        const char* title;
        LABColor color;
    };
    static const QList<NamedTint>& namedTints();

    explicit PanelEffectsManualController(QObject* parent = nullptr);
    ~PanelEffectsManualController() override;

    void sidePanelDidAppear(SidePanel* panel) override;
    void sidePanelDidDisappear(SidePanel* panel) override;
    void textFieldClicked(ClickableLabel* field, bool doubleClick) override;

    // Appends a default effect of the type to the focus photo and selects it.
    void addEffectOfType(int effectType);
    // Removes the effects at the rows, or all of them for null.
    void removeEffectsAtRows(const std::optional<QList<int>>& rows);
    // Moves the rows in front of the effect now at target (a row before the move).
    void moveEffects(const QList<int>& rows, int target);
    void moveEffectUp();
    void moveEffectDown();
    // The menu of the nine types, popped up at the add button's bottom-left.
    QMenu* addMenu() const { return m_addMenu; }

    // Restarts the one-shot timer; its firing updates the photo the edits were made on.
    void runReprocessTimer();
    // Updates the photo of the pending edits now and registers their step.
    void reprocessImageNow();
    bool isReprocessPending() const { return m_timer.isActive(); }
    // Tests: fires a pending timer now, as its expiry would.
    void fireReprocessTimerForTesting();

    QList<int> selectedRows() const;
    void selectRows(const QList<int>& rows);
    bool canMoveEffectUp() const { return m_canMoveUp; }
    bool canMoveEffectDown() const { return m_canMoveDown; }
    bool enableMonoChannelMixer() const { return m_enableMixer; }
    // The parameter subview shown now (null for none) and those of the types.
    QWidget* currentEffectConfigSubview() const { return m_currentSubview; }
    QWidget* subviewOfType(int effectType) const;

    EffectListModel* model() const { return m_model; }
    QListView* appliedEffectsList() const { return m_list; }
    QComboBox* tintPopup() const { return m_tintPopup; }
    ColorWell* tintColorWell() const { return m_colorWell; }
    QPushButton* moveUpButton() const { return m_upButton; }
    QPushButton* moveDownButton() const { return m_downButton; }
    QPushButton* addButton() const { return m_addButton; }
    QPushButton* removeButton() const { return m_removeButton; }
    QPushButton* removeAllButton() const { return m_removeAllButton; }
    // The control of an effect property ("opacity", "monoContrast", …) and the labels.
    QWidget* controlFor(const QByteArray& property) const;
    QList<ClickableLabel*> labels() const { return m_labels; }

protected:
    void observeModel() override;

private:
    struct Control {
        QByteArray property;
        QWidget* widget = nullptr;
        QWidget* subview = nullptr; // null: shared by every type
    };
    QWidget* buildSubview(int effectType);
    QWidget* addRow(QWidget* host, QVBoxLayout* layout, const QString& label, QWidget* control);
    QSlider* addSlider(QWidget* host, QVBoxLayout* layout, const QString& label, const QByteArray& property,
        int minimum, int maximum);
    QCheckBox* addCheck(QWidget* host, QVBoxLayout* layout, const QString& text, const QByteArray& property);
    QComboBox* addCombo(QWidget* host, QVBoxLayout* layout, const QString& label, const QByteArray& property,
        const QStringList& values);
    void followFocus();
    void selectionChanged();
    void refreshControls();
    void refreshTint();
    QList<EffectPresetPtr> selectedEffects() const;
    // Starts the pending edit's run (its befores) unless one is pending.
    bool beginEdit();
    void writeProperty(const QByteArray& property, const QVariant& plain);
    void controlEdited(const QByteArray& property, const QVariant& plain);
    void setTint(const LABColor& color);
    void tintChosen(int index);
    void colorPicked(const QColor& color);
    void gestureBegan();
    void gestureEnded();
    void timerFired();

    EffectListModel* m_model = nullptr;
    QListView* m_list = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_removeButton = nullptr;
    QPushButton* m_removeAllButton = nullptr;
    QPushButton* m_upButton = nullptr;
    QPushButton* m_downButton = nullptr;
    QMenu* m_addMenu = nullptr;
    QWidget* m_container = nullptr;
    QVBoxLayout* m_containerLayout = nullptr;
    QWidget* m_subviews[9] = {};
    QWidget* m_currentSubview = nullptr;
    QWidget* m_building = nullptr; // the subview whose controls are being made
    QComboBox* m_tintPopup = nullptr;
    ColorWell* m_colorWell = nullptr;
    QList<QWidget*> m_mixerControls;
    QList<Control> m_controls;
    QList<ClickableLabel*> m_labels;
    bool m_canMoveUp = false;
    bool m_canMoveDown = false;
    bool m_enableMixer = false;
    bool m_refreshing = false;

    QTimer m_timer;
    std::unique_ptr<BatchRun> m_pendingRun;
    bool m_updatedInRun = false; // the run's photo was updated (during a gesture)
    bool m_dirtySinceUpdate = false;
    bool m_inGesture = false;
    QList<QMetaObject::Connection> m_effectConnections;
};
