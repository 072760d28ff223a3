#pragma once

#include <QLabel>

// A label that turns mouse releases into click reports: a double click reports
// twice, first as a single click, then as a double click (a triple click's third
// reports a single one). Shows the pointing-hand cursor unless switched off.
// Subclasses pass each report on to their own delegate.
class ClickReportingLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(bool pointingHandCursor READ pointingHandCursor WRITE setPointingHandCursor)

public:
    explicit ClickReportingLabel(const QString& text, QWidget* parent = nullptr);

    bool pointingHandCursor() const { return m_pointingHandCursor; }
    void setPointingHandCursor(bool on);

protected:
    // Called for a left-button release inside the label.
    virtual void reportClick(bool doubleClick) = 0;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_pointingHandCursor = true;
    int m_clickCount = 0;
};
