#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

// A labelled queue that runs its blocks one at a time, in the order they were given,
// on the shared work pool (DispatchPools::workPool). Different queues run in parallel.
// Blocks still pending when the queue object is destroyed are run all the same.
class SerialQueue {
public:
    explicit SerialQueue(const QString& label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    QString label() const;

    // Appends a block and returns at once.
    void async(std::function<void()> block);
    // Runs a block on the calling thread once every block given before it has run, with
    // the queue held meanwhile. Called from a block of this same queue, it runs the block
    // at once instead of waiting for itself.
    void sync(const std::function<void()>& block);
    // Appends a block once the delay has passed.
    void asyncAfter(std::chrono::milliseconds delay, std::function<void()> block);

    // True on a thread that is running a block of this queue.
    bool isCurrent() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};
