/*
 * Hands calls from other threads to the thread that runs the message loop. Synchronize queues a
 * call and sleeps until RunPostedCalls has run it or CancelSynchronize has dropped it. One mutex
 * guards the queue, the set of cancelled owners and the two flags of each call, and one condition
 * variable wakes all waiters, which then check their own flags.
 */
#include "Application.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>

namespace kx {

namespace {
struct PendingCall {
    const void* owner = nullptr;
    std::function<void()> fn;
    bool done = false;
    bool cancelled = false;
};
}  // namespace

struct TApplication::SyncState {
    std::mutex mutex;
    std::condition_variable doneCv;
    std::deque<std::shared_ptr<PendingCall>> queue;
    std::set<const void*> cancelledOwners;
};

TApplication::TApplication() : sync_(std::make_unique<SyncState>()) {}

TApplication::~TApplication() {
    // Release every thread still waiting so none blocks on a dead loop.
    std::lock_guard<std::mutex> lock(sync_->mutex);
    for (auto& call : sync_->queue) call->cancelled = true;
    sync_->queue.clear();
    sync_->doneCv.notify_all();
}

bool TApplication::Synchronize(const void* owner, std::function<void()> fn) {
    // Shared, because the waiting thread and the queue or the running loop both hold it, and
    // either may let go first.
    auto call = std::make_shared<PendingCall>();
    call->owner = owner;
    call->fn = std::move(fn);
    {
        std::lock_guard<std::mutex> lock(sync_->mutex);
        // Checked under the same lock as the push, so a cancellation cannot slip in between and
        // leave a call behind.
        if (sync_->cancelledOwners.count(owner)) return false;
        sync_->queue.push_back(call);
    }
    OnCallPosted();
    std::unique_lock<std::mutex> lock(sync_->mutex);
    // The test also covers a call that finished before the wait began. The loop's own thread must
    // not wait here, as it would be waiting for itself.
    sync_->doneCv.wait(lock, [&] { return call->done || call->cancelled; });
    return call->done;
}

void TApplication::CancelSynchronize(const void* owner) {
    std::lock_guard<std::mutex> lock(sync_->mutex);
    sync_->cancelledOwners.insert(owner);
    // Flagged before being erased, since the waiter looks at the flag. A call already taken off
    // the queue is not reached: it runs to its end and its Synchronize returns true.
    for (auto& call : sync_->queue)
        if (call->owner == owner) call->cancelled = true;
    auto& q = sync_->queue;
    q.erase(std::remove_if(q.begin(), q.end(), [&](const auto& c) { return c->owner == owner; }), q.end());
    sync_->doneCv.notify_all();
}

void TApplication::ForgetOwner(const void* owner) {
    std::lock_guard<std::mutex> lock(sync_->mutex);
    sync_->cancelledOwners.erase(owner);
}

bool TApplication::HasPostedCalls() {
    std::lock_guard<std::mutex> lock(sync_->mutex);
    return !sync_->queue.empty();
}

int TApplication::RunPostedCalls() {
    // Calls posted while others run are taken in the same pass; a nested pass counts its own.
    int ran = 0;
    for (;;) {
        std::shared_ptr<PendingCall> call;
        {
            std::lock_guard<std::mutex> lock(sync_->mutex);
            if (sync_->queue.empty()) break;
            call = sync_->queue.front();
            sync_->queue.pop_front();
        }
        // A handler may itself process messages (a wait inside an event
        // handler); the call is off the queue already, so it cannot rerun.
        call->fn();
        {
            std::lock_guard<std::mutex> lock(sync_->mutex);
            // Set under the mutex so that a waiter between its test and its sleep cannot miss the
            // wake-up.
            call->done = true;
        }
        sync_->doneCv.notify_all();
        ++ran;
    }
    return ran;
}

long long TApplication::NowNs() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

long long TApplication::NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace kx
