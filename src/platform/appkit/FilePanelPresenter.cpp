/*
 * Forwards panel requests to the installed presenter, or to a file dialog presenter built on first
 * need.
 */
#include "platform/appkit/FilePanelPresenter.h"

#include "platform/appkit/FileDialogPanelPresenter.h"

namespace {
FilePanelPresenter* g_installed = nullptr;

FilePanelPresenter& current()
{
    if (g_installed)
        return *g_installed;
    static FileDialogPanelPresenter dialogs;
    return dialogs;
}
} // namespace

QStringList FilePanelPresenter::openPanel(const OpenPanelRequest& request)
{
    return current().runOpenPanel(request);
}

std::optional<QString> FilePanelPresenter::savePanel(const SavePanelRequest& request)
{
    return current().runSavePanel(request);
}

FilePanelPresenter* FilePanelPresenter::install(FilePanelPresenter* presenter)
{
    // Handing back the previous pointer lets a caller restore it later; neither presenter is
    // deleted here.
    FilePanelPresenter* previous = g_installed;
    g_installed = presenter;
    return previous;
}
