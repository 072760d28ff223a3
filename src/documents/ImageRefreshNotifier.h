#pragma once

#include "documents/ImageObject.h"

#include <QObject>

// Where photos announce, on the GUI thread, that their browser cell needs a
// redraw. One per process, living on the GUI thread; the application connects
// it to the main window's browser, so documents never reach up into the views.
class ImageRefreshNotifier : public QObject {
    Q_OBJECT

public:
    static ImageRefreshNotifier* shared();

signals:
    // Emitted on the GUI thread, from the main-queue block that
    // ImageObject::refreshImageInBrowser() posts, for a photo still alive.
    void refreshImageRequested(const ImageObjectPtr& image);

private:
    ImageRefreshNotifier() = default;
};
