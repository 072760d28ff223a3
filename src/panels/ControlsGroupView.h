#pragma once

#include "panels/ControlsGroupViewDelegate.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

class GroupHeader;
class QPushButton;

// A collapsible group of controls: a header strip (GroupHeader) of headerHeight at
// the top with a disclosure image, the title and optional AUTO and RESET buttons,
// and below it the controls subview, shown only while the group is expanded.
// Collapsing and expanding keep the top edge and change the height by the
// subview's height; the delegate hears of the new frame and lays the groups out.
//
// Use: make the group collapsed at its header's height, give it its controls with
// setControlsSubview(), switch the buttons on with setShowButtonAuto/Reset, and set
// a delegate (a QObject that implements ControlsGroupViewDelegate; not owned).
class ControlsGroupView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool collapsed READ collapsed WRITE setCollapsed)
    Q_PROPERTY(bool showButtonAuto READ showButtonAuto WRITE setShowButtonAuto)
    Q_PROPERTY(bool showButtonReset READ showButtonReset WRITE setShowButtonReset)
    Q_PROPERTY(
        bool enableButtonAuto READ enableButtonAuto WRITE setEnableButtonAuto NOTIFY enableButtonAutoChanged)
    Q_PROPERTY(bool enableButtonReset READ enableButtonReset WRITE setEnableButtonReset NOTIFY
            enableButtonResetChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(double headerHeight READ headerHeight WRITE setHeaderHeight)

public:
    explicit ControlsGroupView(QWidget* parent = nullptr);

    // The gray of the header's fill; 0.05 darker while the pointer is over it.
    static constexpr double kNormalGray = 0.65;

    QWidget* controlsSubview() const { return m_controlsSubview; }
    // Takes the widget as the group's child; it is shown below the header while expanded.
    void setControlsSubview(QWidget* subview);

    template <typename T> void setDelegate(T* delegate)
    {
        m_delegateObject = delegate;
        m_delegate = delegate;
    }
    ControlsGroupViewDelegate* delegate() const { return m_delegateObject ? m_delegate : nullptr; }

    bool collapsed() const { return m_collapsed; }
    void setCollapsed(bool collapsed);
    bool showButtonAuto() const { return m_showButtonAuto; }
    void setShowButtonAuto(bool show);
    bool showButtonReset() const { return m_showButtonReset; }
    void setShowButtonReset(bool show);
    bool enableButtonAuto() const { return m_enableButtonAuto; }
    void setEnableButtonAuto(bool enable);
    bool enableButtonReset() const { return m_enableButtonReset; }
    void setEnableButtonReset(bool enable);
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    double headerHeight() const { return m_headerHeight; }
    void setHeaderHeight(double height);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& colour);

    // The top strip of the view.
    QRect headerRect() const;
    GroupHeader* header() const { return m_header; }
    // The AUTO and RESET buttons while shown, else null.
    QPushButton* buttonAuto() const { return m_buttonAuto; }
    QPushButton* buttonReset() const { return m_buttonReset; }

    // Makes or removes the AUTO (true) or RESET (false) button as its show flag says.
    void configureButtonAuto(bool autoButton);
    void repositionButton(QPushButton* button);

signals:
    void enableButtonAutoChanged();
    void enableButtonResetChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buttonAutoClicked();
    void buttonResetClicked();
    void layoutHeader();

    QPointer<QWidget> m_controlsSubview;
    QPointer<QObject> m_delegateObject;
    ControlsGroupViewDelegate* m_delegate = nullptr;
    GroupHeader* m_header = nullptr;
    QPushButton* m_buttonAuto = nullptr;
    QPushButton* m_buttonReset = nullptr;
    bool m_collapsed = true;
    bool m_showButtonAuto = false;
    bool m_showButtonReset = false;
    bool m_enableButtonAuto = true;
    bool m_enableButtonReset = true;
    QString m_title;
    double m_headerHeight = 30.0;
    QColor m_backgroundColor;
};
