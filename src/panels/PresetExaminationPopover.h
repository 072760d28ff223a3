#pragma once

#include <QFrame>

class QTextBrowser;

// The description of a preset in a small pop-up beside its row: a read-only
// rich-text view of 250 x 300 that scrolls vertically. A click elsewhere closes
// it; a click on the button that opened it only closes it (the click is not
// passed on, so the button does not open it again).
class PresetExaminationPopover : public QFrame {
    Q_OBJECT

public:
    static constexpr int kWidth = 250;
    static constexpr int kHeight = 300;

    explicit PresetExaminationPopover(const QString& html, QWidget* parent = nullptr);

    QTextBrowser* textView() const { return m_textView; }
    // Shows the pop-up with its right edge at the left of the rectangle (global
    // coordinates), centred on it vertically and kept on the screen.
    void showLeftOf(const QRect& globalRect);

private:
    QTextBrowser* m_textView = nullptr;
};
