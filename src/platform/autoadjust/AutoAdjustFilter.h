#pragma once

#include <QImage>
#include <QString>

// One step of the automatic enhancement: takes a picture and gives a new one with
// its own pixels. The steps hold the values chosen for one photo and keep no
// other state, so they may run on any thread.
class AutoAdjustFilter {
public:
    virtual ~AutoAdjustFilter() = default;
    virtual QString name() const = 0;
    // The filtered picture (8-bit RGBA, alpha kept); null for a null input.
    virtual QImage apply(const QImage& input) const = 0;

protected:
    // The input as non-premultiplied 8-bit RGBA, with its own pixels, to be changed in place.
    static QImage workingCopy(const QImage& input);
};
