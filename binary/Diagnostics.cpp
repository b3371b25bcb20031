/*
 * Provides the two shared sinks, one printing each text and one dropping it. Each is a local
 * static, built on the first call and kept until program exit, so a reader can hold the returned
 * reference.
 */
#include <rayfold/binary/Diagnostics.h>

#include <iostream>

namespace tarvix::binary {

namespace {

class StandardOutputDiagnostics final : public Diagnostics {
  public:
    void report(const Diagnostic& diagnostic) override {
        std::cout << diagnostic.text << std::endl;
    }
};

class DiscardedDiagnostics final : public Diagnostics {
  public:
    void report(const Diagnostic&) override {}
    bool takes(DiagnosticSource) const override { return false; }
};

}  // namespace

Diagnostics& standardOutputDiagnostics() {
    static StandardOutputDiagnostics sink;
    return sink;
}

Diagnostics& discardedDiagnostics() {
    static DiscardedDiagnostics sink;
    return sink;
}

}  // namespace tarvix::binary
