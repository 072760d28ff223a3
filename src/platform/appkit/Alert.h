#pragma once

#include <QString>
#include <QStringList>

// A modal message to the user: what it says, how it looks and which answers
// it offers. Shown through AlertPresenter::run, which tests answer.
struct Alert {
    enum class Style { Warning, Informational, Critical };

    Style style = Style::Warning;
    QString messageText;
    QString informativeText;
    // Button titles, first to last; none gives the single button "OK".
    QStringList buttons;
    // Index in buttons of the one that the Escape key presses; -1 gives it to
    // the button titled "Cancel" when there is one. A single button always
    // answers Escape.
    int escapeButton = -1;
    // Title of a checkbox shown under the text (typically "Do not show this
    // message again"); empty shows none.
    QString suppressionText;
    bool suppressionChecked = false;
};

// The user's answer to an Alert.
struct AlertResponse {
    // Index of the button pressed in Alert::buttons (0 for the default "OK").
    int button = 0;
    // State of the checkbox when the alert closed.
    bool suppressed = false;
};
