#include "app/MainWindowController.h"

#include "views/ImageBrowserViewController.h"

MainWindowController::MainWindowController(QObject* parent)
    : QObject(parent)
{
}

void MainWindowController::toggleShowExportPresetsManager(QObject* sender)
{
    Q_UNUSED(sender);
    emit exportPresetsManagerToggleRequested();
}
