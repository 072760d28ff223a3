#include "app/StatusFileReporter.h"

#include "app/AppController.h"
#include "app/MainWindowController.h"
#include "documents/ImageObject.h"

#include <QCoreApplication>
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
}

StatusFileReporter* StatusFileReporter::fromEnvironment(AppController* controller, QObject* parent)
{
    const QString path = qEnvironmentVariable("GLIMMORA_STATUS_FILE");
    return path.isEmpty() ? nullptr : new StatusFileReporter(path, controller, parent);
}

void StatusFileReporter::report()
{
    QJsonObject state;
    state.insert("pid", qint64(QCoreApplication::applicationPid()));
    state.insert("temporaryDirectory", AppController::temporaryDirectory());
    bool shown = false;
    QJsonArray photos;
    if (m_controller) {
        if (MainWindowController* window = m_controller->mainWindowController())
            shown = window->window() && window->window()->isVisible();
        for (const ImageObjectPtr& photo : m_controller->images()) {
            QJsonObject entry;
            entry.insert("path", photo->path());
            entry.insert("loaded", photo->isOriginalImageLoaded());
            entry.insert("processed", photo->hasFinalImage());
            photos.append(entry);
        }
    }
    state.insert("windowShown", shown);
    state.insert("photos", photos);
    const QByteArray text = QJsonDocument(state).toJson(QJsonDocument::Compact);
    if (text == m_lastWritten)
        return;
    QSaveFile file(m_path);
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit())
        m_lastWritten = text;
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
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            // After this paint has reached the screen.
            QTimer::singleShot(0, this, [this] {
                std::fputs("window shown\n", stdout);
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
    if (window && qEnvironmentVariableIsSet("GLIMMORA_ANNOUNCE_SHOWN"))
        new FirstPaintAnnouncer(window, std::move(then));
}
