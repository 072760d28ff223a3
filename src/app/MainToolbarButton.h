#pragma once

#include <QToolButton>

// A button of the main toolbar: draws its whole icon at full opacity while
// enabled and at 0.3 while disabled, so a disabled button shows a faded
// picture rather than the style's grayed one.
class MainToolbarButton : public QToolButton {
    Q_OBJECT

public:
    explicit MainToolbarButton(QWidget* parent = nullptr);

    // The icon opacity for the enabled state.
    static double iconOpacity(bool enabled) { return enabled ? 1.0 : 0.3; }

protected:
    void paintEvent(QPaintEvent* event) override;
};
