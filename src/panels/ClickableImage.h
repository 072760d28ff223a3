#pragma once

#include "panels/ClickableImageDelegate.h"

#include <QLabel>
#include <QPointer>

// A picture that reports mouse releases to its delegate: a double click reports
// twice, first as a single click, then as a double click (a triple click's third
// reports a single one). Shows the pointing-hand cursor unless switched off. The
// delegate is a QObject implementing ClickableImageDelegate, not owned.
class ClickableImage : public QLabel {
    Q_OBJECT
    Q_PROPERTY(bool pointingHandCursor READ pointingHandCursor WRITE setPointingHandCursor)

public:
    explicit ClickableImage(QWidget* parent = nullptr);

    template <typename T> void setDelegate(T* delegate)
    {
        m_delegateObject = delegate;
        m_delegate = delegate;
    }
    ClickableImageDelegate* delegate() const { return m_delegateObject ? m_delegate : nullptr; }

    bool pointingHandCursor() const { return m_pointingHandCursor; }
    void setPointingHandCursor(bool on);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<QObject> m_delegateObject;
    ClickableImageDelegate* m_delegate = nullptr;
    bool m_pointingHandCursor = true;
    int m_clickCount = 0;
};
