/*
 * Builds a dialog that holds one text browser and fills it once, in the constructor, with the HTML
 * page read from the resources as UTF-8.
 */
#include "app/EULA.h"

#include <QFile>
#include <QTextBrowser>
#include <QVBoxLayout>

EULA::EULA(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("License Agreement"));
    resize(640, 560);
    auto* layout = new QVBoxLayout(this);
    m_eulaWebView = new QTextBrowser(this);
    m_eulaWebView->setOpenExternalLinks(false);
    layout->addWidget(m_eulaWebView);
    QFile file(resourcePath());
    if (file.open(QIODevice::ReadOnly))
        m_eulaWebView->setHtml(QString::fromUtf8(file.readAll()));
}
