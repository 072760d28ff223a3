#include "export/StatusManager.h"

#include "export/BatchProcessor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

StatusManager::StatusManager(QWidget* parent)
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

    connect(m_stopAllOperationsButton, &QPushButton::clicked, this, &StatusManager::terminateAllOperations);
    setStopButtonActive(false);
    updateStatusLine();
}

void StatusManager::setImageCountsProvider(std::function<ImageCounts()> provider)
{
    m_countsProvider = std::move(provider);
    updateStatusLine();
}

void StatusManager::startOperation(qint32 operation)
{
    if (operation == StatusOperationSaving)
        setSaving(true);
    if (isPerformingOperation(operation))
        return;
    m_currentOperations.append({ operation, 0.0f });
    updateStatusLine();
    setStopButtonActive(true);
}

bool StatusManager::endOperation(qint32 operation)
{
    const qint64 index = indexOfPerformedOperation(operation);
    if (index < 0)
        return false;
    m_currentOperations.removeAt(index);
    updateStatusLine();
    if (m_currentOperations.isEmpty())
        setStopButtonActive(false);
    if (operation == StatusOperationSaving)
        setSaving(false);
    return true;
}

bool StatusManager::setProgress(float progress, qint32 operation)
{
    const qint64 index = indexOfPerformedOperation(operation);
    if (index < 0)
        return false;
    m_currentOperations[index].progress = progress;
    updateStatusLine();
    return true;
}

qint64 StatusManager::indexOfPerformedOperation(qint32 operation) const
{
    for (qint64 i = m_currentOperations.size() - 1; i >= 0; --i) {
        if (m_currentOperations[i].operation == operation)
            return i;
    }
    return -1;
}

bool StatusManager::isPerformingOperation(qint32 operation) const
{
    return indexOfPerformedOperation(operation) >= 0;
}

void StatusManager::terminateAllOperations()
{
    BatchProcessor::sharedBatchProcessor()->terminateProcessing();
    emit terminateImageImportRequested();
    m_currentOperations.clear();
    updateStatusLine();
    setStopButtonActive(false);
    setSaving(false);
}

void StatusManager::updateStatusLine()
{
    if (!m_currentOperations.isEmpty()) {
        QString text;
        for (qsizetype i = 0; i < m_currentOperations.size(); ++i) {
            const OperationStatus& status = m_currentOperations[i];
            if (i > 0)
                text += QStringLiteral(" & ");
            text += statusOperationText(status.operation);
            if (status.operation == StatusOperationCounting)
                text += QStringLiteral(" (%1)").arg(int(status.progress));
        }
        text += QStringLiteral("...");
        m_statusText->setText(text);

        const OperationStatus& first = m_currentOperations.first();
        m_progressIndicator->setVisible(first.operation != StatusOperationNone);
        if (first.operation == StatusOperationCounting) {
            m_progressIndicator->setRange(0, 0); // indeterminate: the bar animates by itself
        } else {
            m_progressIndicator->setRange(0, kProgressSteps);
            m_progressIndicator->setValue(int(qBound(0.0, double(first.progress), 1.0) * kProgressSteps));
        }
        return;
    }

    const ImageCounts counts = m_countsProvider ? m_countsProvider() : ImageCounts {};
    QString text;
    if (counts.all == 0)
        text = QStringLiteral("No images");
    else if (counts.shown == counts.all)
        text = QStringLiteral("%1 images").arg(counts.all);
    else
        text = QStringLiteral("%1 out of %2 images").arg(counts.shown).arg(counts.all);
    if (counts.selected > 0)
        text += QStringLiteral(" (%1 selected)").arg(counts.selected);
    m_statusText->setText(text);
    m_progressIndicator->setVisible(false);
}

void StatusManager::setSaving(bool saving)
{
    if (m_isSaving == saving)
        return;
    m_isSaving = saving;
    emit isSavingChanged(saving);
}

void StatusManager::setStopButtonActive(bool active)
{
    m_stopAllOperationsButton->setEnabled(active);
    m_stopAllOperationsButton->setVisible(active);
}
