#pragma once

#include <string_view>

#include "app/base/RunMessages.h"

namespace rayfold {

// Every line to standard output, flushed as it ends, so that it comes before anything written to
// standard error after it; every reason to standard error as "rayfold: PATH: REASON".
class StandardStreamMessages : public RunMessages {
  public:
    void line(MessageKind kind, std::string_view text) override;
    void reason(std::string_view path, std::string_view why) override;
};

}  // namespace rayfold
