/*
 * Polls the application every 100 ms, builds a JSON picture of its state and writes it to the
 * status file when the text differs from the last one written. The same poll decides when a PNG of
 * the main window is due: report() starts a single-shot timer, grab() takes the picture when it
 * ends, then calls report() again to publish the new count. The two share the pending and
 * last-grabbed photo texts, which keep one photo state from being grabbed twice. Separately, a
 * small event filter announces a window's first paint on the standard output.
 */
#include "app/StatusFileReporter.h"

#include "app/AppController.h"
#include "app/MainWindowController.h"
#include "documents/ImageObject.h"

#include <QCoreApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QSaveFile>
#include <QTimer>
#include <QWidget>
#include <cstdio>

StatusFileReporter::StatusFileReporter(const QString& path, AppController* controller, QObject* parent)
    : QObject(parent)
    , m_path(path)
    , m_controller(controller)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &StatusFileReporter::report);
    m_timer->start();
    // Runs only when report() starts it, and each start begins the full 1500 ms again.
    m_grabTimer = new QTimer(this);
    m_grabTimer->setSingleShot(true);
    m_grabTimer->setInterval(1500);
    connect(m_grabTimer, &QTimer::timeout, this, &StatusFileReporter::grab);
}

StatusFileReporter* StatusFileReporter::fromEnvironment(AppController* controller, QObject* parent)
{
    const QString path = qEnvironmentVariable("GLIMMORA_STATUS_FILE");
    if (path.isEmpty())
        return nullptr;
    auto* reporter = new StatusFileReporter(path, controller, parent);
    reporter->setGrabPath(qEnvironmentVariable("GLIMMORA_GRAB_FILE"));
    return reporter;
}

void StatusFileReporter::report()
{
    QJsonObject state;
    state.insert("pid", qint64(QCoreApplication::applicationPid()));
    state.insert("temporaryDirectory", AppController::temporaryDirectory());
    bool shown = false;
    bool allProcessed = false;
    QJsonArray photos;
    if (m_controller) {
        if (MainWindowController* window = m_controller->mainWindowController())
            shown = window->window() && window->window()->isVisible();
        // An empty list counts as not processed, so a window without photos is not grabbed; the
        // loop below can only turn the flag to false.
        allProcessed = !m_controller->images().isEmpty();
        for (const ImageObjectPtr& photo : m_controller->images()) {
            allProcessed = allProcessed && !photo->originalImage().isNull() && !photo->finalImage().isNull();
            QJsonObject entry;
            entry.insert("path", photo->path());
            entry.insert("loaded", photo->isOriginalImageLoaded());
            entry.insert("processed", photo->hasFinalImage());
            photos.append(entry);
        }
    }
    state.insert("windowShown", shown);
    state.insert("photos", photos);
    state.insert("grabbedPhotos", m_grabbedPhotos);
    // A grab once the window has drawn the processed photos; any change
    // before then starts the wait again.
    const QByteArray photosText = QJsonDocument(photos).toJson(QJsonDocument::Compact);
    if (!m_grabPath.isEmpty()) {
        // Once the wait runs for these same photos it must be left alone: starting it again on
        // each 100 ms poll would keep the 1500 ms from ever running out.
        if (!shown || !allProcessed) {
            m_grabTimer->stop();
        } else if (photosText != m_photosAtGrab
            && (!m_grabTimer->isActive() || photosText != m_photosPending)) {
            m_photosPending = photosText;
            // Kept with the text, so that grab() later publishes the count belonging to the state
            // that was waited for.
            m_pendingPhotos = int(photos.size());
            m_grabTimer->start();
        }
    }
    const QByteArray text = QJsonDocument(state).toJson(QJsonDocument::Compact);
    if (text == m_lastWritten)
        return;
    // QSaveFile puts the new content in place only on commit, so a reader sees the old text or the
    // new one, whole. After a failure m_lastWritten stays as it was and the next poll tries again.
    QSaveFile file(m_path);
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit())
        m_lastWritten = text;
}

void StatusFileReporter::grab()
{
    MainWindowController* window = m_controller ? m_controller->mainWindowController() : nullptr;
    if (!window || !window->window())
        return;
    const QImage image = window->window()->grab().toImage();
    QSaveFile file(m_grabPath);
    // Each of these exits leaves m_photosAtGrab alone, so the next report() finds the photos still
    // not grabbed and starts another wait.
    if (image.isNull() || !file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit())
        return;
    m_photosAtGrab = m_photosPending;
    m_grabbedPhotos = m_pendingPhotos;
    // Comes after the commit, so the PNG is already in place when the status file shows the new
    // count.
    report();
}

namespace {

class FirstPaintAnnouncer : public QObject {
public:
    FirstPaintAnnouncer(QWidget* window, std::function<void()> then)
        : QObject(window)
        , m_then(std::move(then))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sees the event before the window handles it, hence the zero timer; m_done
        // keeps later paints from announcing again.
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            // After this paint has reached the screen.
            QTimer::singleShot(0, this, [this] {
                std::fputs("window shown\n", stdout);
                // Standard output into a pipe is usually buffered in blocks, so without the flush
                // the waiting reader might not get the line until exit.
                std::fflush(stdout);
                if (m_then)
                    m_then();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_then;
    bool m_done = false;
};

} // namespace

void StatusFileReporter::announceFirstPaint(QWidget* window, std::function<void()> then)
{
    // The window owns the announcer as its parent. Without the variable, then is dropped and not
    // called.
    if (window && qEnvironmentVariableIsSet("GLIMMORA_ANNOUNCE_SHOWN"))
        new FirstPaintAnnouncer(window, std::move(then));
}
