/*
 * Hands each block to the blocking pool without waiting for it.
 */
#include "platform/dispatch/GlobalQueue.h"

#include "platform/dispatch/DispatchPools.h"

void GlobalQueue::async(std::function<void()> block)
{
    DispatchPools::blockingPool().start(std::move(block));
}
