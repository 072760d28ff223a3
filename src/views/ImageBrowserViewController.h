#pragma once

#include "views/ImageBrowserView.h"

#include <QObject>
#include <QPointer>

// The controller of the thumbnail browser; its view is the grid of photo cells.
class ImageBrowserViewController : public QObject {
    Q_OBJECT

public:
    explicit ImageBrowserViewController(QObject* parent = nullptr);

    // The browser view (non-owning; null while there is none).
    ImageBrowserView* view() const { return m_view; }
    void setView(ImageBrowserView* view) { m_view = view; }

private:
    QPointer<ImageBrowserView> m_view;
};
