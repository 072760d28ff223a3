/*
 * Routes each alert to the installed presenter or, without one, to message boxes.
 */
#include "platform/appkit/AlertPresenter.h"

#include "platform/appkit/MessageBoxAlertPresenter.h"

namespace {
AlertPresenter* g_installed = nullptr;
}

AlertResponse AlertPresenter::run(const Alert& alert)
{
    if (g_installed)
        return g_installed->runModal(alert);
    // Built only when an alert first runs without an installed presenter.
    static MessageBoxAlertPresenter messageBoxes;
    return messageBoxes.runModal(alert);
}

AlertPresenter* AlertPresenter::install(AlertPresenter* presenter)
{
    AlertPresenter* previous = g_installed;
    g_installed = presenter;
    return previous;
}
