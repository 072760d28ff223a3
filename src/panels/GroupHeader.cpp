/*
 * Paints the header strip of a controls group and turns pointer events on it into calls on the
 * group. The header keeps no colour, title or collapsed state of its own: painting reads them from
 * the group, and hovering and clicking change them through the group's setters.
 */
#include "panels/GroupHeader.h"

#include "panels/ControlsGroupView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

// Outside any namespace, as the resource registration must be.
static void registerResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace {

QPixmap disclosureImage(bool collapsed)
{
    // The registration must come before the pixmaps, which are loaded once from the resources and
    // kept; an image that failed to load would stay null. Being local statics, they load on the
    // first paint, when the application object that QPixmap needs exists.
    static const bool registered = (registerResources(), true);
    (void)registered;
    static const QPixmap closed(QStringLiteral(":/images/ManualAdjustmentsGroupCollapsed.png"));
    static const QPixmap open(QStringLiteral(":/images/ManualAdjustmentsGroupOpen.png"));
    return collapsed ? closed : open;
}

// A button that is not shown is null and never hit. geometry() is in the coordinates of the
// button's parent, so the test needs buttons that are direct children of the header.
bool inButton(const QPushButton* button, QPoint pos)
{
    return button && button->geometry().contains(pos);
}

} // namespace

GroupHeader::GroupHeader(ControlsGroupView* group)
    : QWidget(group)
    , m_group(group)
{
    setAttribute(Qt::WA_Hover);
}

void GroupHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int h = height();
    painter.fillRect(rect(), m_group->backgroundColor());
    // The image 8 points above the bottom edge, the title's box 5 above it.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // At a height of 30 the image covers y 12 to 22 and the title's box ends at 25; both keep
    // their distance from the bottom when the height changes.
    painter.drawPixmap(QRect(20, h - 8 - 10, 10, 10), disclosureImage(m_group->collapsed()));
    QFont font = painter.font();
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(QColor::fromRgbF(1.0f / 3, 1.0f / 3, 1.0f / 3)); // dark gray
    painter.drawText(
        QRect(40, 0, std::max(0, width() - 40), h - 5), Qt::AlignLeft | Qt::AlignBottom, m_group->title());
}

void GroupHeader::enterEvent(QEnterEvent* event)
{
    const float g = float(ControlsGroupView::kNormalGray - 0.05);
    m_group->setBackgroundColor(QColor::fromRgbF(g, g, g, 1.0f));
    QWidget::enterEvent(event);
}

void GroupHeader::leaveEvent(QEvent* event)
{
    const float g = float(ControlsGroupView::kNormalGray);
    m_group->setBackgroundColor(QColor::fromRgbF(g, g, g, 1.0f));
    QWidget::leaveEvent(event);
}

void GroupHeader::mousePressEvent(QMouseEvent* event)
{
    // An accepted press makes this widget receive the release too; an ignored one would go on to
    // the group.
    event->accept();
}

void GroupHeader::mouseReleaseEvent(QMouseEvent* event)
{
    // A disabled button passes its clicks on to the header: they still never toggle.
    const QPoint pos = event->position().toPoint();
    // Letting go outside the strip cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(pos) && !inButton(m_group->buttonAuto(), pos)
        && !inButton(m_group->buttonReset(), pos))
        m_group->setCollapsed(!m_group->collapsed());
    QWidget::mouseReleaseEvent(event);
}
