#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class StatusManager;

// The status line at the bottom of the main window: the status manager's text,
// its progress indicator and the button that stops all running work, redrawn
// whenever the manager's line changes. GUI thread only.
class StatusLineView : public QWidget {
    Q_OBJECT

public:
    explicit StatusLineView(QWidget* parent = nullptr);

    // The manager shown (not owned; null shows an empty line).
    StatusManager* statusManager() const { return m_statusManager; }
    void setStatusManager(StatusManager* statusManager);

    QLabel* statusText() const { return m_statusText; }
    QProgressBar* progressIndicator() const { return m_progressIndicator; }
    QPushButton* stopAllOperationsButton() const { return m_stopAllOperationsButton; }

    // The progress bar's scale: a fraction of 1 is shown as this many steps.
    static constexpr int kProgressSteps = 1000;

private:
    void refresh();

    QPointer<StatusManager> m_statusManager;
    QLabel* m_statusText = nullptr;
    QProgressBar* m_progressIndicator = nullptr;
    QPushButton* m_stopAllOperationsButton = nullptr;
};
