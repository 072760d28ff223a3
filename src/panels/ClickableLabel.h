#pragma once

#include "panels/ClickableLabelDelegate.h"

#include <QLabel>
#include <QPointer>

// A text label that reports mouse releases to its delegate: a double click reports
// twice, first as a single click, then as a double click (a triple click's third
// reports a single one). Shows the pointing-hand cursor unless switched off. The
// delegate is a QObject implementing ClickableLabelDelegate, not owned.
class ClickableLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(bool pointingHandCursor READ pointingHandCursor WRITE setPointingHandCursor)

public:
    explicit ClickableLabel(QWidget* parent = nullptr);
    explicit ClickableLabel(const QString& text, QWidget* parent = nullptr);

    template <typename T> void setClickDelegate(T* delegate)
    {
        m_delegateObject = delegate;
        m_clickDelegate = delegate;
    }
    ClickableLabelDelegate* clickDelegate() const { return m_delegateObject ? m_clickDelegate : nullptr; }

    bool pointingHandCursor() const { return m_pointingHandCursor; }
    void setPointingHandCursor(bool on);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<QObject> m_delegateObject;
    ClickableLabelDelegate* m_clickDelegate = nullptr;
    bool m_pointingHandCursor = true;
    int m_clickCount = 0;
};
