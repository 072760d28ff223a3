/*
 * Paints a tool button whose icon is faded by opacity: the style option is filled as usual, its
 * icon is replaced by a faded copy, and the style draws the whole button from it.
 */
#include "app/MainToolbarButton.h"

#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

MainToolbarButton::MainToolbarButton(QWidget* parent)
    : QToolButton(parent)
{
}

void MainToolbarButton::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    if (!option.icon.isNull()) {
        // The style would gray a disabled icon: it gets the normal picture,
        // faded, for every mode instead.
        const qreal ratio = devicePixelRatioF();
        const QPixmap source = option.icon.pixmap(option.iconSize, ratio, QIcon::Normal, QIcon::Off);
        QPixmap faded(source.size());
        // Both pixmaps need the same ratio for the copy to fit: 64 pixels at ratio 2 cover 32
        // units in each.
        faded.setDevicePixelRatio(source.devicePixelRatio());
        faded.fill(Qt::transparent);
        {
            // The block ends this painter before the pixmap is copied into the icon.
            QPainter p(&faded);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            p.setOpacity(iconOpacity(isEnabled()));
            p.drawPixmap(0, 0, source);
        }
        QIcon icon;
        for (QIcon::Mode mode : { QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected })
            icon.addPixmap(faded, mode);
        option.icon = icon;
    }
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}
