#pragma once

#include <rayfold/binary/Diagnostics.h>

#include "app/run/RunMessages.h"

namespace rayfold {

// The readers' remarks on the files they read ("Legacy paths file...") as lines of the run, so
// that a quiet console drops the notes and keeps the warnings and errors. The build's own
// progress lines are dropped: the export reports a failed build by its outcome.
class ReaderMessages : public tarvix::binary::Diagnostics {
  public:
    explicit ReaderMessages(RunMessages& messages) : messages_(messages) {}

    void report(const tarvix::binary::Diagnostic& diagnostic) override;

  private:
    RunMessages& messages_;
};

}  // namespace rayfold
