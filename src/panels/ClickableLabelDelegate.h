#pragma once

class ClickableLabel;

// Hears of a mouse release inside a ClickableLabel; doubleClick is true exactly
// for the release of a double click's second click.
class ClickableLabelDelegate {
public:
    virtual ~ClickableLabelDelegate() = default;
    virtual void textFieldClicked(ClickableLabel* field, bool doubleClick) = 0;
};
