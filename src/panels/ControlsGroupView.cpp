/*
 * Shows a header strip with optional AUTO and RESET buttons above one subview that can be
 * collapsed. Collapsing changes the group's own height by the subview's height and then tells the
 * delegate, first of the new frame and then of the new state. The show and enable flags are kept
 * apart from the buttons, which exist only while shown. Each change of size or header height runs
 * through layoutHeader(), which places the strip and both buttons.
 */
#include "panels/ControlsGroupView.h"

#include "panels/GroupHeader.h"

#include <QPushButton>
#include <cmath>

ControlsGroupView::ControlsGroupView(QWidget* parent)
    : QWidget(parent)
    , m_backgroundColor(QColor::fromRgbF(float(kNormalGray), float(kNormalGray), float(kNormalGray), 1.0f))
{
    m_header = new GroupHeader(this);
    resize(width(), int(std::lround(m_headerHeight)));
    layoutHeader();
}

// The former subview is hidden but stays a child of the group. The group's height is not adapted
// to the new subview.
void ControlsGroupView::setControlsSubview(QWidget* subview)
{
    if (m_controlsSubview == subview)
        return;
    if (m_controlsSubview)
        m_controlsSubview->hide();
    m_controlsSubview = subview;
    if (!subview)
        return;
    subview->setParent(this);
    subview->move(0, int(std::lround(m_headerHeight)));
    // Needed even when expanded, because setParent() hides a widget.
    subview->setVisible(!m_collapsed);
}

QRect ControlsGroupView::headerRect() const
{
    return QRect(0, 0, width(), int(std::lround(m_headerHeight)));
}

// Without a subview only the flag changes: the frame stays and the delegate hears nothing.
void ControlsGroupView::setCollapsed(bool collapsed)
{
    if (collapsed == m_collapsed)
        return;
    m_collapsed = collapsed;
    if (!m_controlsSubview)
        return;
    // The subview sits right below the header; the group's top edge stays put.
    m_controlsSubview->move(0, int(std::lround(m_headerHeight)));
    const QRect oldFrame = geometry();
    const int h = m_controlsSubview->height();
    // A group 120 high with a subview of 95 collapses to 25 and grows back to 120. The subview
    // must keep its height in between, or the group does not return to its old size.
    const QRect newFrame(
        oldFrame.x(), oldFrame.y(), oldFrame.width(), oldFrame.height() + (collapsed ? -h : h));
    setGeometry(newFrame);
    m_controlsSubview->setVisible(!collapsed);
    // A hidden widget gets its resize event only when it is next shown, so the header is laid out
    // here directly.
    layoutHeader();
    if (ControlsGroupViewDelegate* d = delegate()) {
        d->controlsGroupDidChangeFrame(this, newFrame, oldFrame);
        // The delegate may have gone with the frame change.
        if ((d = delegate())) {
            if (collapsed)
                d->controlsGroupDidCollapse(this);
            else
                d->controlsGroupDidExpand(this);
        }
    }
}

void ControlsGroupView::setShowButtonAuto(bool show)
{
    if (show == m_showButtonAuto)
        return;
    m_showButtonAuto = show;
    configureButtonAuto(true);
}

void ControlsGroupView::setShowButtonReset(bool show)
{
    if (show == m_showButtonReset)
        return;
    m_showButtonReset = show;
    configureButtonAuto(false);
}

// The flag is kept even while no button exists; configureButtonAuto() applies it when it creates
// one. The signal follows each change, with or without a button.
void ControlsGroupView::setEnableButtonAuto(bool enable)
{
    if (enable == m_enableButtonAuto)
        return;
    m_enableButtonAuto = enable;
    if (m_buttonAuto)
        m_buttonAuto->setEnabled(enable);
    emit enableButtonAutoChanged();
}

void ControlsGroupView::setEnableButtonReset(bool enable)
{
    if (enable == m_enableButtonReset)
        return;
    m_enableButtonReset = enable;
    if (m_buttonReset)
        m_buttonReset->setEnabled(enable);
    emit enableButtonResetChanged();
}

void ControlsGroupView::setTitle(const QString& title)
{
    m_title = title;
    m_header->update();
}

void ControlsGroupView::setHeaderHeight(double height)
{
    m_headerHeight = height;
    layoutHeader();
}

void ControlsGroupView::setBackgroundColor(const QColor& colour)
{
    m_backgroundColor = colour;
    m_header->update();
}

// Brings one button in line with its show flag: deletes it, creates it, or does nothing when it
// already matches. True stands for AUTO, false for RESET.
void ControlsGroupView::configureButtonAuto(bool autoButton)
{
    // A reference to the member itself, so that creating and deleting below update the member.
    // repositionButton() relies on this, as it tells the buttons apart by comparing with
    // m_buttonAuto.
    QPushButton*& button = autoButton ? m_buttonAuto : m_buttonReset;
    const bool show = autoButton ? m_showButtonAuto : m_showButtonReset;
    if (!show && button) {
        delete button;
        button = nullptr;
        return;
    }
    if (!show || button)
        return;
    button = new QPushButton(autoButton ? QStringLiteral("AUTO") : QStringLiteral("RESET"), m_header);
    button->setObjectName(autoButton ? QStringLiteral("buttonAuto") : QStringLiteral("buttonReset"));
    // A small rounded pill on the header strip.
    button->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #6e6e6e; border-radius: 9px; "
                                         "background: #c4c4c4; color: #303030; padding: 0px 2px; }"
                                         "QPushButton:pressed { background: #9a9a9a; }"
                                         "QPushButton:disabled { color: #8a8a8a; border-color: #9a9a9a; }"));
    // A click on the pill leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    QFont font = button->font();
    font.setPixelSize(9);
    button->setFont(font);
    button->setEnabled(autoButton ? m_enableButtonAuto : m_enableButtonReset);
    connect(button, &QPushButton::clicked, this,
        autoButton ? &ControlsGroupView::buttonAutoClicked : &ControlsGroupView::buttonResetClicked);
    repositionButton(button);
    button->show();
}

void ControlsGroupView::repositionButton(QPushButton* button)
{
    if (!button)
        return;
    // 40 wide, 5 points above the header's bottom edge and as much below its top,
    // right-aligned: AUTO 100 points from the right edge, RESET 50.
    const int header = int(std::lround(m_headerHeight));
    const int fromRight = button == m_buttonAuto ? 100 : 50;
    // In a group 300 wide AUTO covers 200 to 240 and RESET 250 to 290. A header of 25 gives a
    // height of 15, and one below 10 gives 0 instead of a negative height.
    button->setGeometry(width() - fromRight, 5, 40, std::max(0, header - 10));
}

void ControlsGroupView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutHeader();
}

// Also runs from the constructor, before any button exists; repositionButton() skips null
// pointers.
void ControlsGroupView::layoutHeader()
{
    m_header->setGeometry(headerRect());
    repositionButton(m_buttonAuto);
    repositionButton(m_buttonReset);
}

void ControlsGroupView::buttonAutoClicked()
{
    if (ControlsGroupViewDelegate* d = delegate())
        d->controlsGroupDidSetAuto(this);
}

void ControlsGroupView::buttonResetClicked()
{
    if (ControlsGroupViewDelegate* d = delegate())
        d->controlsGroupDidReset(this);
}
