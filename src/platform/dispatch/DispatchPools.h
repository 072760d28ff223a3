#pragma once

#include <QThreadPool>

// The two thread pools behind every queue of the process: the work pool, sized to the
// processor count, on which all serial queues drain (so 500 photos never mean 500
// threads), and the blocking pool for the long waits and writes of the global queue,
// so that they cannot starve the photo queues.
class DispatchPools {
public:
    static QThreadPool& workPool();
    static QThreadPool& blockingPool();
};
