#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "app/run/RunMessages.h"

namespace rayfold {

// Keeps messages in the order they came, to be told again later: the lines of a pair whose
// later index entries repeat them, or a work item's lines held until the items before it are
// out. Beyond a few hundred KiB they go to an unnamed temporary file, so that a pair of a
// million points does not keep its lines in memory.
class MessageLog : public RunMessages {
  public:
    void line(MessageKind kind, std::string_view text) override;
    void reason(std::string_view path, std::string_view why) override;

    void replayTo(RunMessages& messages) const;
    bool empty() const { return buffer_.empty() && !spilled_; }

  private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    void append(char tag, std::string_view first, std::string_view second);
    void spill();
    static void tell(std::string_view entries, RunMessages& messages);
    void tellFile(RunMessages& messages) const;

    std::string buffer_;  // entries: tag, then each text as its length (4 bytes) and bytes
    std::unique_ptr<std::FILE, FileCloser> file_;
    bool spilled_ = false;
    bool spillFailed_ = false;  // no temporary file: all of it stays in memory
};

}  // namespace rayfold
