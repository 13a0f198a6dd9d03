// Takes the handlers of the option controls off while the program sets
// those controls, and puts them back when it goes out of scope: only the
// user's clicks run them.
#pragma once

#include "app/MainForm.h"

#include <array>
#include <utility>

namespace kx {

class TOptionHandlersOff {
public:
    explicit TOptionHandlersOff(TMainForm& f)
        : events_{&f.A16kHz.OnClick, &f.A8kHz.OnClick, &f.B16kHz.OnClick, &f.B8kHz.OnClick,
                  &f.AMomentary.OnClick, &f.BMomentary.OnClick, &f.RdGrpA1.OnClick, &f.RdGrpA2.OnClick,
                  &f.RdGrpB1.OnClick, &f.RdGrpB2.OnClick, &f.RdGrpA3.OnClick, &f.A1Servo.OnClick,
                  &f.A1Schalt.OnClick} {
        for (std::size_t i = 0; i < events_.size(); ++i) saved_[i] = std::exchange(*events_[i], nullptr);
    }
    ~TOptionHandlersOff() {
        for (std::size_t i = 0; i < events_.size(); ++i) *events_[i] = std::move(saved_[i]);
    }
    TOptionHandlersOff(const TOptionHandlersOff&) = delete;
    TOptionHandlersOff& operator=(const TOptionHandlersOff&) = delete;

private:
    std::array<TNotifyEvent*, 13> events_;
    std::array<TNotifyEvent, 13> saved_;
};

}  // namespace kx
