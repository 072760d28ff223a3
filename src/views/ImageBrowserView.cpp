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

void ImageBrowserView::setFocusImageIndex(qint64 index)
{
    m_focusImageIndex = index;
}

bool ImageBrowserView::cellIsVisible(qint64 index) const
{
    (void)index;
    return false;
}

void ImageBrowserView::scrollFocusImageToVisible()
{
}
