/*
 * Keeps one process-wide first-in first-out list of work behind a mutex. dispatch_async_f appends
 * to it from any thread, and runMainQueue takes entries off one at a time on the caller's thread.
 */
#include "foundation/video/avfoundation/DispatchApi.h"
#include "foundation/video/avfoundation/LayerControls.h"

#include <deque>
#include <mutex>
#include <utility>

namespace
{
struct Work
{
    void* context;
    dispatch_function_t function;
};

struct MainQueue
{
    std::mutex lock;
    std::deque<Work> pending;
};

MainQueue& mainQueue()
{
    static MainQueue queue;
    return queue;
}
} // namespace

dispatch_queue_t dispatch_get_main_queue()
{
    // The handle is the address of the single queue, so dispatch_async_f can recognise it by
    // comparison.
    return reinterpret_cast<dispatch_queue_t> (&mainQueue());
}

void dispatch_async_f (dispatch_queue_t queue, void* context, dispatch_function_t work)
{
    auto& main = mainQueue();

    // Work for any other queue, or work without a function, is dropped silently.
    if (queue != dispatch_get_main_queue() || work == nullptr)
        return;

    const std::lock_guard<std::mutex> hold (main.lock);
    main.pending.push_back ({ context, work });
}

namespace AVFoundationLayer
{
int pendingMainQueueWork() noexcept
{
    auto& main = mainQueue();
    const std::lock_guard<std::mutex> hold (main.lock);
    return static_cast<int> (main.pending.size());
}

int runMainQueue()
{
    auto& main = mainQueue();
    int ran = 0;

    for (;;)
    {
        Work next {};
        {
            const std::lock_guard<std::mutex> hold (main.lock);

            if (main.pending.empty())
                return ran;

            next = main.pending.front();
            main.pending.pop_front();
        }

        // Runs with the lock released, so the work may queue more work, which this same call then
        // runs before returning.
        next.function (next.context);
        ++ran;
    }
}
} // namespace AVFoundationLayer
