#pragma once

#include <string_view>

#include "app/base/RunMessages.h"

namespace rayfold {

// Passes messages on only once opened: a reader built for a later range repeats what the
// reader of the first range already said while being built.
class GatedMessages : public RunMessages {
  public:
    explicit GatedMessages(RunMessages& next) : next_(next) {}
    void open() { open_ = true; }
    void line(MessageKind kind, std::string_view text) override {
        if (open_) {
            next_.line(kind, text);
        }
    }
    void reason(std::string_view path, std::string_view why) override {
        if (open_) {
            next_.reason(path, why);
        }
    }

  private:
    RunMessages& next_;
    bool open_ = false;
};

}  // namespace rayfold
