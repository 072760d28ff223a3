/*
 * Shows through the cursor whether picking is on; setPickedUp() changes state and cursor together
 * and then signals.
 */
#include "panels/IconPickupButton.h"

#include <QPixmap>

// Outside any namespace, as the resource registration must be.
static void registerPickupResources()
{
    Q_INIT_RESOURCE(resources);
}

IconPickupButton::IconPickupButton(QWidget* parent)
    : QPushButton(parent)
{
    setCursor(Qt::OpenHandCursor);
}

QCursor IconPickupButton::eyedropperCursor()
{
    // The resources must be registered before the pixmap is read from them.
    static const bool registered = (registerPickupResources(), true);
    (void)registered;
    return QCursor(QPixmap(QStringLiteral(":/images/eyedropper.png")), kHotSpotX, kHotSpotY);
}

void IconPickupButton::setPickedUp(bool pickedUp)
{
    if (pickedUp == m_pickedUp)
        return;
    // The state is stored before the signal, so slots that call pickedUp() read the new value.
    m_pickedUp = pickedUp;
    setCursor(pickedUp ? eyedropperCursor() : QCursor(Qt::OpenHandCursor));
    emit pickedUpChanged();
}
