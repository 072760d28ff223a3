#include "app/MainWindowController.h"

#include "views/ImageBrowserViewController.h"

MainWindowController::MainWindowController(QObject* parent)
    : QObject(parent)
{
}
