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
// image processed. When GLIMMORA_GRAB_FILE names a file too, a PNG grab of
// the main window is written there once every photo is processed and the
// window has had a moment to draw them, again whenever the photos change; the
// state then tells for how many photos ("grabbedPhotos"). GUI thread only.
class StatusFileReporter : public QObject {
    Q_OBJECT

public:
    StatusFileReporter(const QString& path, AppController* controller, QObject* parent = nullptr);
    // Where the grab goes; empty for none.
    void setGrabPath(const QString& path) { m_grabPath = path; }

    // The reporter the environment asks for, or null when it asks for none.
    static StatusFileReporter* fromEnvironment(AppController* controller, QObject* parent);

    // Writes the state now when it changed since the last write.
    void report();

    // A second hook, for the start-up benchmark: when GLIMMORA_ANNOUNCE_SHOWN
    // is set, the line "window shown" goes to the standard output once the
    // window has painted for the first time, and then is called.
    static void announceFirstPaint(QWidget* window, std::function<void()> then);

private:
    void grab();

    QString m_path;
    QString m_grabPath;
    QTimer* m_grabTimer = nullptr;
    QByteArray m_photosAtGrab;
    QByteArray m_photosPending;
    int m_pendingPhotos = 0;
    int m_grabbedPhotos = 0;
    QPointer<AppController> m_controller;
    QTimer* m_timer = nullptr;
    QByteArray m_lastWritten;
};
