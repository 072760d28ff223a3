/*
 * Posts blocks as events to the application object, whose thread is the GUI thread, so the event
 * loop runs them there. Without an application the block is dropped with a message on stderr, and
 * sync() returns without having run it.
 */
#include "platform/dispatch/MainQueue.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <cstdio>

namespace {

QCoreApplication* application()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        std::fprintf(stderr, "ERROR: a block was sent to the main queue without an application\n");
    return app;
}

} // namespace

bool MainQueue::isCurrent()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void MainQueue::async(std::function<void()> block)
{
    if (QCoreApplication* app = application())
        QMetaObject::invokeMethod(app, std::move(block), Qt::QueuedConnection);
}

void MainQueue::sync(const std::function<void()>& block)
{
    // A blocking connection to the caller's own thread would deadlock, so the block is called
    // directly.
    if (isCurrent()) {
        block();
        return;
    }
    // Capturing by reference is enough, since the caller waits here until the block has run.
    if (QCoreApplication* app = application())
        QMetaObject::invokeMethod(
            app, [&block] { block(); }, Qt::BlockingQueuedConnection);
}

void MainQueue::asyncAfter(std::chrono::milliseconds delay, std::function<void()> block)
{
    QCoreApplication* app = application();
    if (!app)
        return;
    if (isCurrent()) {
        QTimer::singleShot(delay, Qt::PreciseTimer, app, std::move(block));
        return;
    }
    // Timers belong to the GUI thread: start it there, for what is left of the delay.
    const auto deadline = std::chrono::steady_clock::now() + delay;
    // The deadline is fixed before posting: with a delay of 100 ms and 30 ms spent in the event
    // queue, the timer gets 70 ms.
    QMetaObject::invokeMethod(
        app,
        [app, deadline, block = std::move(block)]() mutable {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // A deadline that has already passed gives a timer of 0, not a negative one.
            QTimer::singleShot(
                std::max(left, std::chrono::milliseconds(0)), Qt::PreciseTimer, app, std::move(block));
        },
        Qt::QueuedConnection);
}
