#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace rayfold {

// Rows of text appended in order and read back whole once: held in memory up to a limit, then
// moved to a temporary file without a name in a folder, so that a pair of a million points
// waiting for its turn holds a few MiB, not all its rows.
class SpilledRows {
  public:
    static constexpr size_t kMemoryLimit = size_t{4} << 20;

    // folder: where the temporary file goes (the output's own, so that no other is touched).
    explicit SpilledRows(std::string folder, size_t memoryLimit = kMemoryLimit);
    ~SpilledRows();
    SpilledRows(const SpilledRows&) = delete;
    SpilledRows& operator=(const SpilledRows&) = delete;

    // Append rows here, then call held().
    std::string& text() { return text_; }
    // Spills the text once it passes the limit; false (failure() says why) when it cannot.
    bool held();
    // Hands every row appended, in order, to sink in pieces; false when reading back or sink
    // failed.
    bool readBack(const std::function<bool(std::string_view)>& sink);

    const std::string& failure() const { return failure_; }

  private:
    bool openFile();
    bool fail(const char* step);

    std::string folder_;
    size_t limit_;
    std::string text_;
    int fd_ = -1;
    size_t spilled_ = 0;
    std::string failure_;
};

}  // namespace rayfold
