#pragma once

#include <QWidget>

// A container framed by a gray (0.65) line 4 points wide centred on its edge, so
// that 2 points of the frame lie inside the view.
class DarkBoxedView : public QWidget {
    Q_OBJECT

public:
    explicit DarkBoxedView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
