/*
 * Shows a preset's HTML text in a frameless text view inside a fixed-size pop-up window and places
 * it beside a given rectangle. The constructor builds the whole content, so showLeftOf only has to
 * work out a position, keep it on the screen and show the window.
 */
#include "panels/PresetExaminationPopover.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

PresetExaminationPopover::PresetExaminationPopover(const QString& html, QWidget* parent)
    : QFrame(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("presetExaminationPopover"));
    // Qt would otherwise replay the click that closes the pop-up to the widget under it.
    setAttribute(Qt::WA_NoMouseReplay);
    setFrameShape(QFrame::StyledPanel);
    setFixedSize(kWidth, kHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    m_textView = new QTextBrowser(this);
    m_textView->setFrameShape(QFrame::NoFrame);
    m_textView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_textView->setLineWrapMode(QTextEdit::WidgetWidth);
    // A clicked link must not replace the description with another document.
    m_textView->setOpenLinks(false);
    m_textView->document()->setDocumentMargin(10);
    m_textView->setHtml(html);
    layout->addWidget(m_textView);
}

void PresetExaminationPopover::showLeftOf(const QRect& globalRect)
{
    // A row with left edge 1000 and centre height 400 gives 1000 - 250 = 750 and 400 - 150 = 250.
    QPoint topLeft(globalRect.left() - width(), globalRect.center().y() - height() / 2);
    // The centre may lie on no screen; the primary one is used then, and with no screen at all the
    // position stays as computed.
    const QScreen* screen = QGuiApplication::screenAt(globalRect.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // The inner max keeps the upper bound from falling below the lower one on an area smaller
        // than the pop-up, which std::clamp does not allow. Near the left edge the pop-up is
        // pushed right and may cover the row.
        topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() - width())));
        topLeft.setY(std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(topLeft);
    show();
}
