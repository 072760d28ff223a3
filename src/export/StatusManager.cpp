/*
 * Keeps a list of running operations in the order they started and derives the status text,
 * progress indicator and stop button from it. Starting, ending or reporting progress changes the
 * list first and then calls updateStatusLine(), which rebuilds everything shown and emits
 * statusLineChanged(). With the list empty, the text comes from the photo counts instead. The
 * saving flag is kept separately and has its own signal.
 */
#include "export/StatusManager.h"

StatusManager::StatusManager(QObject* parent)
    : QObject(parent)
{
    updateStatusLine();
}

void StatusManager::setImageCountsProvider(std::function<ImageCounts()> provider)
{
    m_countsProvider = std::move(provider);
    updateStatusLine();
}

void StatusManager::startOperation(qint32 operation)
{
    // Set before the list changes, so a slot called directly by isSavingChanged does not yet find
    // the operation running.
    if (operation == StatusOperationSaving)
        setSaving(true);
    // A repeated start keeps the operation's place and progress, so each kind is listed at most
    // once and one endOperation() ends it.
    if (isPerformingOperation(operation))
        return;
    m_currentOperations.append({ operation, 0.0f });
    updateStatusLine();
    setStopButtonActive(true);
}

bool StatusManager::endOperation(qint32 operation)
{
    const qint64 index = indexOfPerformedOperation(operation);
    // Also the case for an operation that terminateAllOperations() has already cleared.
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
    emit terminateProcessingRequested();
    emit terminateImageImportRequested();
    // From here on, late setProgress() and endOperation() calls for these operations return false
    // and change nothing.
    m_currentOperations.clear();
    updateStatusLine();
    setStopButtonActive(false);
    setSaving(false);
}

void StatusManager::updateStatusLine()
{
    if (!m_currentOperations.isEmpty()) {
        QString text;
        // Counting at 12 followed by saving reads "Counting images to import (12) & Saving
        // images...".
        for (qsizetype i = 0; i < m_currentOperations.size(); ++i) {
            const OperationStatus& status = m_currentOperations[i];
            if (i > 0)
                text += QStringLiteral(" & ");
            text += statusOperationText(status.operation);
            if (status.operation == StatusOperationCounting)
                text += QStringLiteral(" (%1)").arg(int(status.progress));
        }
        text += QStringLiteral("...");
        m_statusText = text;

        const OperationStatus& first = m_currentOperations.first();
        m_progressHidden = first.operation == StatusOperationNone;
        m_progressIndeterminate = first.operation == StatusOperationCounting;
        // While counting, progress is a number of photos, not a fraction, so the previous value
        // stays.
        if (!m_progressIndeterminate)
            m_progressValue = double(first.progress);
        emit statusLineChanged();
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
    m_statusText = text;
    // The indeterminate flag and the value keep their last state while hidden.
    m_progressHidden = true;
    emit statusLineChanged();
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
    if (m_stopButtonActive == active)
        return;
    m_stopButtonActive = active;
    emit statusLineChanged();
}
