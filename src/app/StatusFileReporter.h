#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class AppController;
class QTimer;
class QWidget;

// A hook for tests that drive the real executable: when the environment
// variable GLIMMORA_STATUS_FILE names a file, the application writes its state
// there a few times a second (whole, atomically) as one JSON object: its
// process id and temporary directory, whether the main window is shown, and
// for every photo its path and whether its original is loaded and its final
// image processed. GUI thread only.
class StatusFileReporter : public QObject {
    Q_OBJECT

public:
    StatusFileReporter(const QString& path, AppController* controller, QObject* parent = nullptr);

    // The reporter the environment asks for, or null when it asks for none.
    static StatusFileReporter* fromEnvironment(AppController* controller, QObject* parent);

    // Writes the state now when it changed since the last write.
    void report();

    // A second hook, for the start-up benchmark: when GLIMMORA_ANNOUNCE_SHOWN
    // is set, the line "window shown" goes to the standard output once the
    // window has painted for the first time, and then is called.
    static void announceFirstPaint(QWidget* window, std::function<void()> then);

private:
    QString m_path;
    QPointer<AppController> m_controller;
    QTimer* m_timer = nullptr;
    QByteArray m_lastWritten;
};
