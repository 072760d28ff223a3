/*
 * Prepares the private RGBA picture that filters overwrite.
 */
#include "platform/autoadjust/AutoAdjustFilter.h"

QImage AutoAdjustFilter::workingCopy(const QImage& input)
{
    if (input.isNull())
        return {};
    QImage copy = input.convertToFormat(QImage::Format_RGBA8888);
    // An input already in this format would otherwise share its pixels.
    copy.detach();
    return copy;
}
