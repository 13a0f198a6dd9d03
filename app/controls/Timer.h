// A repeating timer on the application's event loop.
#pragma once

#include "Control.h"
#include "platform/Application.h"

namespace kx {

// Starts disabled. Runs while Enabled and an interval above 0 are set; OnTimer fires every
// Interval ms while messages are handled. Changing Interval while enabled
// starts the period afresh.
class TTimer : public TComponent {
public:
    TTimer(std::string name, TApplication& app) : TComponent(std::move(name)), app_(app) {}
    ~TTimer() override;

    unsigned Interval() const { return interval_; }
    void SetInterval(unsigned ms);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    bool Running() const { return running_; }

    TNotifyEvent OnTimer;

private:
    void Restart();

    TApplication& app_;
    unsigned interval_ = 1000;
    bool enabled_ = false;
    bool running_ = false;
    TimerId id_ = 0;
};

}  // namespace kx
