#pragma once

#include "panels/ClickReportingLabel.h"
#include "panels/ClickableLabelDelegate.h"

#include <QPointer>

// A text label that reports its clicks (see ClickReportingLabel) to its delegate,
// a QObject implementing ClickableLabelDelegate, not owned.
class ClickableLabel : public ClickReportingLabel {
    Q_OBJECT

public:
    explicit ClickableLabel(QWidget* parent = nullptr);
    explicit ClickableLabel(const QString& text, QWidget* parent = nullptr);

    template <typename T> void setClickDelegate(T* delegate)
    {
        m_delegateObject = delegate;
        m_clickDelegate = delegate;
    }
    ClickableLabelDelegate* clickDelegate() const { return m_delegateObject ? m_clickDelegate : nullptr; }

protected:
    void reportClick(bool doubleClick) override;

private:
    QPointer<QObject> m_delegateObject;
    ClickableLabelDelegate* m_clickDelegate = nullptr;
};
