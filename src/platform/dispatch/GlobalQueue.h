#pragma once

#include <functional>

// The process-wide concurrent queue for blocking work (export worker, settings-file
// export, waits for files): blocks run on the blocking pool, several at a time.
class GlobalQueue {
public:
    static void async(std::function<void()> block);
};
