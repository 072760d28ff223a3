/*
 * Replaces Qt's three-step click cycle with a two-way switch.
 */
#include "panels/TriStateCheckBox.h"

TriStateCheckBox::TriStateCheckBox(QWidget* parent)
    : QCheckBox(parent)
{
}

TriStateCheckBox::TriStateCheckBox(const QString& text, QWidget* parent)
    : QCheckBox(text, parent)
{
}

void TriStateCheckBox::nextCheckState()
{
    const bool on = checkState() != Qt::Checked;
    // Leaves the mixed mode first, so later clicks just alternate.
    setTristate(false);
    setCheckState(on ? Qt::Checked : Qt::Unchecked);
}
