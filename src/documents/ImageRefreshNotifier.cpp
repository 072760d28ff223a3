#include "documents/ImageRefreshNotifier.h"

#include <QCoreApplication>

ImageRefreshNotifier* ImageRefreshNotifier::shared()
{
    // Made on first use from any thread, then handed to the GUI thread, where
    // its signal is emitted and its receivers live.
    static ImageRefreshNotifier* notifier = [] {
        auto* made = new ImageRefreshNotifier;
        if (QCoreApplication* app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return notifier;
}
