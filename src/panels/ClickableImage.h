#pragma once

#include "panels/ClickReportingLabel.h"
#include "panels/ClickableImageDelegate.h"

#include <QPointer>

// A picture that reports its clicks (see ClickReportingLabel) to its delegate,
// a QObject implementing ClickableImageDelegate, not owned.
class ClickableImage : public ClickReportingLabel {
    Q_OBJECT

public:
    explicit ClickableImage(QWidget* parent = nullptr);

    template <typename T> void setDelegate(T* delegate)
    {
        m_delegateObject = delegate;
        m_delegate = delegate;
    }
    ClickableImageDelegate* delegate() const { return m_delegateObject ? m_delegate : nullptr; }

protected:
    void reportClick(bool doubleClick) override;

private:
    QPointer<QObject> m_delegateObject;
    ClickableImageDelegate* m_delegate = nullptr;
};
