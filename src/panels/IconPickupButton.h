#pragma once

#include <QCursor>
#include <QPushButton>

// The gray-point picker's button: the open-hand cursor over it, or while picking
// is on (pickedUp) the eyedropper cursor with its tip at (4, 27). The cursor is
// set only when the state changes.
class IconPickupButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(bool pickedUp READ pickedUp WRITE setPickedUp NOTIFY pickedUpChanged)

public:
    explicit IconPickupButton(QWidget* parent = nullptr);

    bool pickedUp() const { return m_pickedUp; }
    void setPickedUp(bool pickedUp);

    // The eyedropper cursor of the picture "eyedropper" of the resources.
    static QCursor eyedropperCursor();
    static constexpr int kHotSpotX = 4;
    static constexpr int kHotSpotY = 27;

signals:
    void pickedUpChanged();

private:
    bool m_pickedUp = false;
};
