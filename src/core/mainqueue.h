#pragma once

#include <atomic>
#include <functional>
#include <memory>

// The main queue: work that must run on the main thread's event loop, now or after a
// delay. Callable from any thread; the work always runs on the main thread, on a later
// turn of its loop (never inside the call).
namespace MainQueue {

bool isMainThread();

// Runs `work` on the main thread's next loop turn.
void async(std::function<void()> work);

// Runs `work` on the main thread `seconds` from now (negative counts as 0).
void asyncAfter(double seconds, std::function<void()> work);

} // namespace MainQueue

// A block of work that can be cancelled before it runs. Copies share one state, so the
// owner may keep a copy to cancel what it scheduled.
class DispatchWorkItem {
public:
    explicit DispatchWorkItem(std::function<void()> block);

    // Runs the block unless the item was cancelled.
    void perform() const;
    void cancel();
    [[nodiscard]] bool isCancelled() const;

    // Schedules perform() on the main queue after `seconds`.
    void scheduleAfter(double seconds) const;

private:
    struct State {
        std::function<void()> block;
        std::atomic<bool> cancelled{false};
    };
    std::shared_ptr<State> m_state;
};
