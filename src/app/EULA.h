#pragma once

#include <QDialog>

class QTextBrowser;

// The licence agreement window: the agreement page from the resources in a
// text browser. Closing it ends a modal run of it. GUI thread only.
class EULA : public QDialog {
    Q_OBJECT

public:
    explicit EULA(QWidget* parent = nullptr);
    QTextBrowser* eulaWebView() const { return m_eulaWebView; }
    // The resource it shows; a missing one leaves the view empty.
    static QString resourcePath() { return QStringLiteral(":/help/EULA.html"); }

private:
    QTextBrowser* m_eulaWebView = nullptr;
};
