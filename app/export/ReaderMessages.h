#pragma once

#include <rayfold/binary/Diagnostics.h>

namespace rayfold {

class RunMessages;

// A reader's diagnostics as the export shows them: what the file readers remark on the files
// ("Legacy paths file...") becomes a line of the run; the cache build's progress and failure
// messages are dropped (a failed build is reported from the reader's buildFailure()).
class ReaderMessages : public tarvix::binary::Diagnostics {
  public:
    explicit ReaderMessages(RunMessages& messages) : messages_(messages) {}
    void report(const tarvix::binary::Diagnostic& diagnostic) override;
    bool takes(tarvix::binary::DiagnosticSource source) const override;

  private:
    RunMessages& messages_;
};

}  // namespace rayfold
