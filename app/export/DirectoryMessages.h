#pragma once

#include <string_view>

#include "app/base/DirectoryReport.h"
#include "app/base/MessageLog.h"
#include "app/base/RunMessages.h"

namespace rayfold {

// Passes one directory's messages on and counts them into its report: each warning line, and
// each reason that explains an error line (the reason of a warning is passed on only).
class DirectoryMessages : public RunMessages {
  public:
    DirectoryMessages(RunMessages& next, DirectoryReport& report) : next_(next), report_(report) {}

    void line(MessageKind kind, std::string_view text) override;
    void reason(std::string_view path, std::string_view why) override;
    // The reason of a failure of the whole directory, whose line its caller writes.
    void directoryFailure(FileError error);
    // Where messages go without being counted: lines already counted once, told again.
    RunMessages& uncounted() { return next_; }
    // While set, every message passed on is also kept in log.
    void keepIn(MessageLog* log) { log_ = log; }

  private:
    RunMessages& next_;
    DirectoryReport& report_;
    MessageKind lastKind_ = MessageKind::Detail;
    MessageLog* log_ = nullptr;
};

}  // namespace rayfold
