#include "views/PreviewPlaceholderController.h"

#include <QPalette>

PreviewPlaceholderController::PreviewPlaceholderController(QObject* parent)
    : QObject(parent)
    , m_widget(new QWidget)
{
    m_widget->setObjectName(QStringLiteral("previewPlaceholder"));
    m_widget->setAutoFillBackground(true);
    QPalette p = m_widget->palette();
    // The gray of the preview's background.
    p.setColor(QPalette::Window, QColor(128, 128, 128));
    m_widget->setPalette(p);
}

PreviewPlaceholderController::~PreviewPlaceholderController()
{
    // The window may have reparented the widget; it is ours either way.
    delete m_widget;
}
