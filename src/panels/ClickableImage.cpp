/*
 * Passes each click on to the delegate and drops it when none is alive.
 */
#include "panels/ClickableImage.h"

ClickableImage::ClickableImage(QWidget* parent)
    : ClickReportingLabel(QString(), parent)
{
}

void ClickableImage::reportClick(bool doubleClick)
{
    if (ClickableImageDelegate* d = delegate())
        d->imageViewClicked(this, doubleClick);
}
