/*
 * Runs at most one application timer per object: a change of interval or enabled state goes
 * through Restart, which stops the old timer before starting another.
 */
#include "Timer.h"

namespace kx {

TTimer::~TTimer() {
    // The callback captures this, so it must not outlive the object.
    if (running_) app_.StopTimer(id_);
}

void TTimer::SetInterval(unsigned ms) {
    if (ms == interval_) return;
    interval_ = ms;
    Restart();
}

void TTimer::SetEnabled(bool v) {
    if (v == enabled_) return;
    enabled_ = v;
    Restart();
}

void TTimer::Restart() {
    if (running_) {
        app_.StopTimer(id_);
        running_ = false;
    }
    if (enabled_ && interval_ > 0) {
        id_ = app_.StartTimer(interval_, [this] {
            if (OnTimer) OnTimer(this);
        });
        running_ = true;
    }
}

}  // namespace kx
