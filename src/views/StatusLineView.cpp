/*
 * Shows the status manager's state in one row: a text label, a progress bar and a stop button.
 * Everything that varies is set in refresh(), which reads the manager afresh on construction, on a
 * change of manager and whenever the manager signals. Clicks go the other way, from the button to
 * the manager's terminateAllOperations().
 */
#include "views/StatusLineView.h"

#include "export/StatusManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

StatusLineView::StatusLineView(QWidget* parent)
    : QWidget(parent)
    , m_statusText(new QLabel(this))
    , m_progressIndicator(new QProgressBar(this))
    , m_stopAllOperationsButton(new QPushButton(QStringLiteral("Stop"), this))
{
    m_progressIndicator->setRange(0, kProgressSteps);
    m_progressIndicator->setTextVisible(false);
    m_progressIndicator->setMaximumWidth(160);
    m_stopAllOperationsButton->setToolTip(QStringLiteral("Stop all operations"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(m_statusText, 1);
    layout->addWidget(m_progressIndicator);
    layout->addWidget(m_stopAllOperationsButton);

    connect(m_stopAllOperationsButton, &QPushButton::clicked, this, [this] {
        if (m_statusManager)
            m_statusManager->terminateAllOperations();
    });
    refresh();
}

void StatusLineView::setStatusManager(StatusManager* statusManager)
{
    // Setting the same manager again must not connect its signals a second time.
    if (m_statusManager == statusManager)
        return;
    if (m_statusManager)
        disconnect(m_statusManager, nullptr, this, nullptr);
    m_statusManager = statusManager;
    if (statusManager) {
        connect(statusManager, &StatusManager::statusLineChanged, this, &StatusLineView::refresh);
        // Queued, so the refresh runs once the manager is gone; m_statusManager is null by then
        // and the line empties.
        connect(statusManager, &QObject::destroyed, this, &StatusLineView::refresh, Qt::QueuedConnection);
    }
    refresh();
}

void StatusLineView::refresh()
{
    const StatusManager* status = m_statusManager;
    m_statusText->setText(status ? status->statusText() : QString());

    const bool hidden = !status || status->isProgressIndicatorHidden();
    m_progressIndicator->setVisible(!hidden);
    if (!hidden) {
        if (status->isProgressIndeterminate()) {
            m_progressIndicator->setRange(0, 0); // indeterminate: the bar animates by itself
        } else {
            // An earlier indeterminate pass may have left the range at 0 to 0.
            m_progressIndicator->setRange(0, kProgressSteps);
            // Clamped, then truncated: 0.5 gives 500, 1.2 gives 1000.
            m_progressIndicator->setValue(int(qBound(0.0, status->progressValue(), 1.0) * kProgressSteps));
        }
    }

    const bool active = status && status->isStopButtonActive();
    m_stopAllOperationsButton->setEnabled(active);
    m_stopAllOperationsButton->setVisible(active);
}
