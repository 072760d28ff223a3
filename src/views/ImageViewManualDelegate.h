#pragma once

#include "views/ImageViewDelegate.h"

// The delegate of a fast preview view: also told when the view dropped its processed
// part, so the visible part is to be processed again.
class ImageViewManualDelegate : public ImageViewDelegate {
public:
    virtual void didUpdateShownImagePartForImageView(ImageView* view) = 0;
};
