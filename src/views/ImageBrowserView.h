#pragma once

#include "documents/ImageObject.h"

#include <QWidget>

// The thumbnail browser: a grid with one cell per photo.
class ImageBrowserView : public QWidget {
    Q_OBJECT

public:
    explicit ImageBrowserView(QWidget* parent = nullptr);

    // Redraws the cell of the photo when the browser shows it, found by identity;
    // does nothing for a photo it does not show. GUI thread only.
    virtual void refreshImage(const ImageObjectPtr& image);
};
