/*
 * Ties one widget to one SelectionProxy. The constructor picks the signals by widget kind, and
 * refresh() picks the display by the same kinds. A user's change reaches userChanged(), which
 * writes into the open slider gesture if there is one and otherwise creates, writes and finishes a
 * BatchRun of its own. In both cases write() stores the value in the photos before the run updates
 * them. Edits use the rule, step name and undo manager held at that moment, so setRule() belongs
 * before the first edit.
 */
#include "panels/PropertyBinding.h"

#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

PropertyBinding::PropertyBinding(QWidget* control, SelectionProxy* proxy, QObject* parent)
    : QObject(parent)
    , m_control(control)
    , m_proxy(proxy)
{
    // Without both ends nothing is connected. Later methods test again because the QPointers turn
    // null when the widget or proxy is destroyed.
    if (!control || !proxy)
        return;
    connect(proxy, &SelectionProxy::valueChanged, this, &PropertyBinding::refresh);
    // Signals of programmatic changes are blocked in refresh(): what arrives here is the user's.
    if (auto* slider = qobject_cast<QAbstractSlider*>(control)) {
        // Value changes between press and release share the run opened by the press. A change
        // without a press, such as an arrow key, finds no gesture and becomes its own step.
        connect(slider, &QAbstractSlider::sliderPressed, this, &PropertyBinding::gestureBegan);
        connect(slider, &QAbstractSlider::sliderReleased, this, &PropertyBinding::gestureEnded);
        connect(slider, &QAbstractSlider::valueChanged, this, [this](int v) { userChanged(v); });
    } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        // Typing 125 then reports one value when the entry is committed, instead of writing 1, 12
        // and 125 as three edits.
        spin->setKeyboardTracking(false);
        connect(spin, &QSpinBox::valueChanged, this, [this](int v) { userChanged(v); });
    } else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(control)) {
        dspin->setKeyboardTracking(false);
        connect(dspin, &QDoubleSpinBox::valueChanged, this, [this](double v) { userChanged(v); });
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
            // editingFinished also arrives when focus leaves an untouched field. Under "Multiple
            // values" the field's text is empty, so without this test tabbing through it would
            // write an absent value into every photo.
            if (!edit->isModified())
                return;
            edit->setModified(false);
            userChanged(edit->text().isEmpty() ? QVariant() : QVariant(edit->text()));
        });
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
        connect(check, &QCheckBox::clicked, this, [this, check] {
            // Clicking a partly checked box moves it to checked, so a mixed selection becomes true
            // everywhere. Dropping the third state makes later clicks alternate between on and
            // off.
            check->setTristate(false);
            userChanged(check->checkState() != Qt::Unchecked);
        });
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        connect(combo, &QComboBox::activated, this, [this, combo](int index) {
            if (index >= 0)
                userChanged(combo->itemData(index));
        });
    }
    refresh();
}

PropertyBinding::~PropertyBinding() = default;

void PropertyBinding::setRule(
    BatchRun::Rule rule, const QString& stepName, bool refreshAuto, UndoManager* undoManager)
{
    m_rule = rule;
    m_stepName = stepName;
    m_refreshAuto = refreshAuto;
    m_undoManager = undoManager;
}

void PropertyBinding::refresh()
{
    if (!m_control || !m_proxy)
        return;
    const SelectionProxy::Marker marker = m_proxy->marker();
    const QVariant value = m_proxy->value();
    const QString markerText = SelectionProxy::markerText(marker);
    QSignalBlocker block(m_control);

    if (marker == SelectionProxy::Marker::NoSelection) {
        // Only a control found enabled is disabled and remembered, so one that other code disabled
        // is not enabled when photos return.
        if (m_control->isEnabled()) {
            m_control->setEnabled(false);
            m_disabledByBinding = true;
        }
    } else if (m_disabledByBinding) {
        m_control->setEnabled(true);
        m_disabledByBinding = false;
    }

    if (auto* slider = qobject_cast<QAbstractSlider*>(m_control.data())) {
        // A slider has no text for a marker or an absent number, so it keeps its last position.
        if (marker == SelectionProxy::Marker::None && value.isValid())
            slider->setValue(value.toInt());
    } else if (auto* spin = qobject_cast<QSpinBox*>(m_control.data())) {
        const bool shown = marker == SelectionProxy::Marker::None && value.isValid();
        // The minimum stands for a text: the marker, or a blank for an absent number.
        spin->setSpecialValueText(
            shown ? QString() : (markerText.isEmpty() ? QStringLiteral(" ") : markerText));
        spin->setValue(shown ? value.toInt() : spin->minimum());
    } else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(m_control.data())) {
        const bool shown = marker == SelectionProxy::Marker::None && value.isValid();
        dspin->setSpecialValueText(
            shown ? QString() : (markerText.isEmpty() ? QStringLiteral(" ") : markerText));
        dspin->setValue(shown ? value.toDouble() : dspin->minimum());
    } else if (auto* edit = qobject_cast<QLineEdit*>(m_control.data())) {
        edit->setPlaceholderText(markerText);
        edit->setText(marker == SelectionProxy::Marker::None ? value.toString() : QString());
        edit->setModified(false);
    } else if (auto* check = qobject_cast<QCheckBox*>(m_control.data())) {
        const bool multiple = marker == SelectionProxy::Marker::MultipleValues;
        check->setTristate(multiple);
        check->setCheckState(
            multiple ? Qt::PartiallyChecked : (value.toBool() ? Qt::Checked : Qt::Unchecked));
    } else if (auto* combo = qobject_cast<QComboBox*>(m_control.data())) {
        combo->setPlaceholderText(markerText);
        // findData() also gives -1 when no item carries the value, which leaves the box without a
        // current item.
        combo->setCurrentIndex(marker == SelectionProxy::Marker::None ? combo->findData(value) : -1);
    }
}

void PropertyBinding::write(BatchRun& run, const QVariant& value)
{
    // If one of three photos already holds the value, changed lists the other two. The hook below
    // runs even when the list is empty.
    const QList<ImageObjectPtr> changed = m_proxy->writeValue(value);
    if (m_beforeUpdate)
        m_beforeUpdate();
    // Batch rule: photos already at the value are skipped; focus rule: always updated.
    const QList<ImageObjectPtr>& updated = m_rule == BatchRun::Rule::Focus ? run.photos() : changed;
    for (const ImageObjectPtr& photo : updated)
        run.updatePhoto(photo, m_refreshAuto, m_stepName);
}

void PropertyBinding::userChanged(const QVariant& value)
{
    if (!m_proxy)
        return;
    // During a drag each value is written at once, but finish() and the after-edit callback wait
    // for gestureEnded().
    if (m_gesture) {
        write(*m_gesture, value);
        m_gestureChanged = true;
        return;
    }
    BatchRun run(m_proxy->photos(), m_undoManager, m_rule);
    run.setName(m_stepName);
    write(run, value);
    run.finish(m_refreshAuto);
    if (m_afterEdit)
        m_afterEdit();
}

void PropertyBinding::gestureBegan()
{
    if (!m_proxy)
        return;
    m_gesture = std::make_unique<BatchRun>(m_proxy->photos(), m_undoManager, m_rule);
    m_gesture->setName(m_stepName);
    m_gesture->beginGesture();
    m_gestureChanged = false;
}

void PropertyBinding::gestureEnded()
{
    // Moving the run out closes the gesture first, so a change made during finish() or the
    // callback counts as a separate edit. A run without changes is destroyed unfinished.
    std::unique_ptr<BatchRun> run = std::move(m_gesture);
    // A press and release that moved nothing made no edit.
    if (!run || !m_gestureChanged)
        return;
    run->finish(m_refreshAuto);
    if (m_afterEdit)
        m_afterEdit();
}
