/*
 * Hands each click on the text to the delegate; without a living delegate the click is dropped.
 */
#include "panels/ClickableLabel.h"

ClickableLabel::ClickableLabel(QWidget* parent)
    : ClickableLabel(QString(), parent)
{
}

ClickableLabel::ClickableLabel(const QString& text, QWidget* parent)
    : ClickReportingLabel(text, parent)
{
}

void ClickableLabel::reportClick(bool doubleClick)
{
    if (ClickableLabelDelegate* d = clickDelegate())
        d->textFieldClicked(this, doubleClick);
}
