#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/run/RunMessages.h"

namespace rayfold {

// Keeps messages in the order they came, to be told again later: the lines of a pair whose
// later index entries repeat them, or a work item's lines held until the items before it are
// out.
class MessageLog : public RunMessages {
  public:
    void line(MessageKind kind, std::string_view text) override;
    void reason(std::string_view path, std::string_view why) override;

    void replayTo(RunMessages& messages) const;
    bool empty() const { return entries_.empty(); }

  private:
    struct Entry {
        bool isReason = false;
        MessageKind kind = MessageKind::Detail;
        std::string text;  // the line, or the reason's path
        std::string why;
    };
    std::vector<Entry> entries_;
};

}  // namespace rayfold
