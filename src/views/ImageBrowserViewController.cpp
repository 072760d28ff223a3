#include "views/ImageBrowserViewController.h"

#include "views/ImageBrowserView.h"

ImageBrowserViewController::ImageBrowserViewController(QObject* parent)
    : QObject(parent)
{
}
