#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

class AppController;
class AppDelegate;
class MainWindowController;
class StatusManager;

// The application's long-lived objects, made together at start and linked the
// way every other part expects to find them: the delegate with its application
// controller (and through it the images array controller), the controller with
// the main window's controller, the window's status line with the batch
// processor (both ways), failed loads with the document, the window as the
// export's progress view, and the model's announcements with the window. They live until the process ends.
// Closing the main window asks to quit like the Quit command. GUI thread only.
class MainInterface : public QObject {
    Q_OBJECT

public:
    explicit MainInterface(QObject* parent = nullptr);
    ~MainInterface() override;

    AppDelegate* appDelegate() const { return m_appDelegate; }
    AppController* appController() const { return m_appController; }
    StatusManager* statusManager() const;
    MainWindowController* mainWindowController() const { return m_mainWindowController; }

    // What a second start handed over: paths to import, or none to show the window.
    void handOver(const QStringList& paths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppDelegate* m_appDelegate = nullptr;
    AppController* m_appController = nullptr;
    QPointer<StatusManager> m_statusManager;
    MainWindowController* m_mainWindowController = nullptr;
};
