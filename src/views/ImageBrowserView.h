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

    // The index of the focus photo among the shown photos, -1 for none.
    qint64 focusImageIndex() const { return m_focusImageIndex; }
    virtual void setFocusImageIndex(qint64 index);
    // Whether the cell at index lies in the visible part of the browser.
    virtual bool cellIsVisible(qint64 index) const;
    // Scrolls so that the focus photo's cell is visible.
    virtual void scrollFocusImageToVisible();

private:
    qint64 m_focusImageIndex = -1;
};
