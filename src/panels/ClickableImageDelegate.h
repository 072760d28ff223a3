#pragma once

class ClickableImage;

// Hears of a mouse release inside a ClickableImage; doubleClick is true exactly
// for the release of a double click's second click.
class ClickableImageDelegate {
public:
    virtual ~ClickableImageDelegate() = default;
    virtual void imageViewClicked(ClickableImage* view, bool doubleClick) = 0;
};
