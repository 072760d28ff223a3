#include "views/ImageBrowserView.h"

ImageBrowserView::ImageBrowserView(QWidget* parent)
    : QWidget(parent)
{
}

void ImageBrowserView::refreshImage(const ImageObjectPtr& image)
{
    // The browser shows no cells yet, so no photo is among its images.
    (void)image;
}
