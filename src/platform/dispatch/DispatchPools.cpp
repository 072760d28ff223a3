#include "platform/dispatch/DispatchPools.h"

#include <QThread>
#include <algorithm>

QThreadPool& DispatchPools::workPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
        return p;
    }();
    return *pool;
}

QThreadPool& DispatchPools::blockingPool()
{
    // Blocking tasks mostly wait (on files, on other queues, on the user), so the pool
    // may hold more threads than there are processors.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::max(8, 2 * QThread::idealThreadCount()));
        return p;
    }();
    return *pool;
}
