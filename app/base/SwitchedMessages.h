#pragma once

#include <string_view>

#include "app/base/RunMessages.h"

namespace rayfold {

// Passes messages on to whichever receiver is set at the time, none while none is: a walk that
// moves from one held range of points to the next keeps each range's lines apart.
class SwitchedMessages : public RunMessages {
  public:
    void switchTo(RunMessages* next) { next_ = next; }
    void line(MessageKind kind, std::string_view text) override {
        if (next_ != nullptr) {
            next_->line(kind, text);
        }
    }
    void reason(std::string_view path, std::string_view why) override {
        if (next_ != nullptr) {
            next_->reason(path, why);
        }
    }

  private:
    RunMessages* next_ = nullptr;
};

}  // namespace rayfold
