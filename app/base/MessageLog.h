#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "app/base/RunMessages.h"

namespace rayfold {

// Keeps messages in the order they came, to be told again later: the lines of a pair whose
// later index entries repeat them, or a work item's lines held until the items before it are
// out. Beyond a few hundred KiB they go to an unnamed temporary file, so that a pair of a
// million points does not keep its lines in memory. Consecutive lines of one kind are kept, and
// told again, as one block.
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
    void appendToBlock(MessageKind kind, std::string_view text);
    void keepWithin();
    void spill();
    // Tells the whole entries at the front of entries; returns the bytes they take.
    static size_t tellWhole(std::string_view entries, RunMessages& messages);
    void tellFile(RunMessages& messages) const;

    // Entries: a tag, then each text as its length (4 bytes) and bytes. The tag is a line's
    // kind, a block's (lines each ended by a line feed), or that of a reason (path, why).
    std::string buffer_;
    size_t openBlock_ = std::string::npos;  // where the block that a line may join starts
    std::unique_ptr<std::FILE, FileCloser> file_;
    bool spilled_ = false;
    bool spillFailed_ = false;  // no temporary file: all of it stays in memory
};

}  // namespace rayfold
