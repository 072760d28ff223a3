#pragma once

#include "export/StatusOperation.h"

#include <QList>
#include <QWidget>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

// The status line at the bottom of the main window: a text, a progress bar
// and a button that stops all running work. While operations run it names
// them and shows the progress of the first; otherwise it shows how many
// photos the document holds, shows and has selected. GUI thread only.
class StatusManager : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY isSavingChanged)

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

    explicit StatusManager(QWidget* parent = nullptr);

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

    QLabel* statusText() const { return m_statusText; }
    QProgressBar* progressIndicator() const { return m_progressIndicator; }
    QPushButton* stopAllOperationsButton() const { return m_stopAllOperationsButton; }

    // The progress bar's scale: a fraction of 1 is shown as this many steps.
    static constexpr int kProgressSteps = 1000;

public slots:
    // Rebuilds the status line; connected to the document's changes of its
    // shown photos and of the selection.
    void updateStatusLine();
    // The stop button's action: stops the batch processor and the import scan
    // and clears every operation.
    void terminateAllOperations();

signals:
    void isSavingChanged(bool isSaving);
    // Asks the application controller to stop a running import scan.
    void terminateImageImportRequested();

private:
    void setSaving(bool saving);
    void setStopButtonActive(bool active);

    QLabel* m_statusText = nullptr;
    QProgressBar* m_progressIndicator = nullptr;
    QPushButton* m_stopAllOperationsButton = nullptr;
    QList<OperationStatus> m_currentOperations;
    bool m_isSaving = false;
    std::function<ImageCounts()> m_countsProvider;
};
