#pragma once

#include "export/StatusOperation.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

// The model of the status line at the bottom of the main window: the running
// operations, the text naming them (or, when nothing runs, how many photos the
// document holds, shows and has selected), the progress of the first one and
// whether the stop button is active. The main window shows it through a
// StatusLineView. GUI thread only.
class StatusManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY isSavingChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusLineChanged)

public:
    // One running operation: for StatusOperationCounting the progress is a
    // count of photos, otherwise the fraction done from 0 to 1.
    struct OperationStatus {
        qint32 operation = StatusOperationNone;
        float progress = 0.0f;
    };

    // The photo counts the idle text is built from.
    struct ImageCounts {
        quint64 all = 0;
        quint64 shown = 0;
        quint64 selected = 0;
    };

    explicit StatusManager(QObject* parent = nullptr);

    // Where updateStatusLine() reads the photo counts; without one every count is 0.
    void setImageCountsProvider(std::function<ImageCounts()> provider);

    void startOperation(qint32 operation);
    bool endOperation(qint32 operation);
    bool setProgress(float progress, qint32 operation);
    // Index in the list of running operations, or -1 when it is not running.
    qint64 indexOfPerformedOperation(qint32 operation) const;
    bool isPerformingOperation(qint32 operation) const;
    bool isSaving() const { return m_isSaving; }
    const QList<OperationStatus>& currentOperations() const { return m_currentOperations; }

    // What the status line shows, as the latest rebuild left it.
    QString statusText() const { return m_statusText; }
    // The progress indicator follows the first running operation: hidden when
    // nothing (or StatusOperationNone) runs first, indeterminate for counting,
    // otherwise at progressValue() on a scale from 0 to 1.
    bool isProgressIndicatorHidden() const { return m_progressHidden; }
    bool isProgressIndeterminate() const { return m_progressIndeterminate; }
    double progressValue() const { return m_progressValue; }
    // The stop button is shown and enabled while operations run.
    bool isStopButtonActive() const { return m_stopButtonActive; }

public slots:
    // Rebuilds the status line; connected to the document's changes of its
    // shown photos and of the selection.
    void updateStatusLine();
    // The stop button's action: asks the batch processor and the import scan to
    // stop, and clears every operation.
    void terminateAllOperations();

signals:
    void isSavingChanged(bool isSaving);
    // After every rebuild of the text, the progress or the stop button's state.
    void statusLineChanged();
    // Asks the batch processor to drop its waiting jobs; connected by
    // BatchProcessor::setStatusManager.
    void terminateProcessingRequested();
    // Asks the application controller to stop a running import scan.
    void terminateImageImportRequested();

private:
    void setSaving(bool saving);
    void setStopButtonActive(bool active);

    QList<OperationStatus> m_currentOperations;
    bool m_isSaving = false;
    std::function<ImageCounts()> m_countsProvider;
    QString m_statusText;
    bool m_progressHidden = true;
    bool m_progressIndeterminate = false;
    double m_progressValue = 0.0;
    bool m_stopButtonActive = false;
};
