#pragma once

#include <chrono>
#include <functional>

// The GUI thread's queue: blocks run on the Qt event loop, in the order they were given.
class MainQueue {
public:
    // Posts a block to the event loop and returns at once.
    static void async(std::function<void()> block);
    // Runs a block on the GUI thread and returns when it is done; on the GUI thread
    // itself the block runs at once.
    static void sync(const std::function<void()>& block);
    // Runs a block on the event loop once the delay has passed, counted from this call.
    static void asyncAfter(std::chrono::milliseconds delay, std::function<void()> block);
    // True on the GUI thread.
    static bool isCurrent();
};
