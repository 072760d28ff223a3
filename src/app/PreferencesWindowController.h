#pragma once

#include <QDialog>
#include <QPointer>

class QComboBox;
class QLabel;

// The preferences sheet with the application's one setting: how many of the
// machine's processor cores processing uses (the user default
// "numberUsedProcessorCores"). One instance, made on first use. GUI thread only.
class PreferencesWindowController : public QDialog {
    Q_OBJECT

public:
    static PreferencesWindowController* sharedController();
    // Opens the shared sheet on the main window (window-modal, not blocking).
    static void showPreferencesPanel();
    // The machine's count; tests set their own (0 goes back to the machine's).
    static void setProcessorCountForTesting(quint64 count);
    static quint64 processorCount();
    // The stored choice, clamped to 1..the processor count.
    static quint64 numberUsedProcessorCores();

    quint64 numberProcessorCores() const { return m_numberProcessorCores; }
    QLabel* tfNumberProcessorCores() const { return m_tfNumberProcessorCores; }
    QComboBox* pubNumberUsedProcessorCores() const { return m_pubNumberUsedProcessorCores; }

    // Loads the count and the items "1" to the count (kept when there are
    // some already) and selects the stored choice.
    void windowDidLoad();
    Q_INVOKABLE void closeSheet(QObject* sender);

private:
    explicit PreferencesWindowController(QWidget* parent = nullptr);

    quint64 m_numberProcessorCores = 0;
    QLabel* m_tfNumberProcessorCores = nullptr;
    QComboBox* m_pubNumberUsedProcessorCores = nullptr;
};
