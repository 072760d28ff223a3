#pragma once

#include "platform/appkit/AlertPresenter.h"

// Shows an alert as an application-modal message box over the active window.
class MessageBoxAlertPresenter : public AlertPresenter {
public:
    AlertResponse runModal(const Alert& alert) override;
};
