#pragma once

#include "panels/BatchRun.h"
#include "panels/SelectionProxy.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

// Binds a control to a SelectionProxy both ways. Model to control: on every change
// of the property (queued from any thread) the control shows the value under a
// QSignalBlocker, so showing a value never records an edit: an absent number shows
// empty, several different values "Multiple values" (a partly checked box, a combo
// box without a current item), and no photo "No selection" with the control
// disabled. Control to model: only a user's change writes, into every photo of the
// proxy under its mutex, followed by the panel's rule (BatchRun) and its undo step;
// a slider drag is one gesture with one step at release; each key step is one.
//
// Controls: QAbstractSlider, QSpinBox, QDoubleSpinBox, QLineEdit, QCheckBox and
// QComboBox (written and shown by item data, acting on activated()).
//
//     auto* binding = new PropertyBinding(exposureSlider, exposureProxy, this);
//     binding->setRule(BatchRun::Rule::Focus, UndoNames::kImageSettingsChange, false, undoManager);
class PropertyBinding : public QObject {
    Q_OBJECT

public:
    PropertyBinding(QWidget* control, SelectionProxy* proxy, QObject* parent = nullptr);
    ~PropertyBinding() override;

    QWidget* control() const { return m_control; }
    SelectionProxy* proxy() const { return m_proxy; }

    // How a user's change is recorded: the rule, the step's name, whether the
    // photos' automatic values are refreshed, and the undo stack.
    void setRule(BatchRun::Rule rule, const QString& stepName, bool refreshAuto, UndoManager* undoManager);
    // Called after each user edit (the panel's refresh of its controls).
    void setAfterEdit(std::function<void()> afterEdit) { m_afterEdit = std::move(afterEdit); }
    // Called after a user's value was written and before the photos' update, for a
    // change that belongs to the same edit (one history entry).
    void setBeforeUpdate(std::function<void()> beforeUpdate) { m_beforeUpdate = std::move(beforeUpdate); }

    // Shows the proxy's current value in the control.
    void refresh();

private:
    void userChanged(const QVariant& value);
    void gestureBegan();
    void gestureEnded();
    void write(BatchRun& run, const QVariant& value);

    QPointer<QWidget> m_control;
    QPointer<SelectionProxy> m_proxy;
    BatchRun::Rule m_rule = BatchRun::Rule::Batch;
    QString m_stepName;
    bool m_refreshAuto = false;
    QPointer<UndoManager> m_undoManager;
    std::function<void()> m_afterEdit;
    std::function<void()> m_beforeUpdate;
    std::unique_ptr<BatchRun> m_gesture;
    bool m_gestureChanged = false;
    bool m_disabledByBinding = false;
};
