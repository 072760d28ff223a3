#pragma once

#include "platform/appkit/Alert.h"

// Shows alerts and returns the user's answer. The application uses message
// boxes; tests install a presenter of their own that records each alert and
// answers at once, so no test waits on a modal window.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    virtual AlertResponse runModal(const Alert& alert) = 0;

    // Runs the alert through the installed presenter. GUI thread only.
    static AlertResponse run(const Alert& alert);
    // Installs a presenter (not owned) and returns the one it replaces;
    // nullptr goes back to the message boxes.
    static AlertPresenter* install(AlertPresenter* presenter);
};
