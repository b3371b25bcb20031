/*
 * Passes a reader's diagnostics on as lines of the run, errors and warnings keeping their kind and
 * others becoming details; report asks takes itself, so dropped sources stay out even when the
 * caller has not asked.
 */
#include "app/export/ReaderMessages.h"

#include "app/base/RunMessages.h"

namespace rayfold {

void ReaderMessages::report(const tarvix::binary::Diagnostic& diagnostic) {
    using tarvix::binary::DiagnosticKind;
    if (!takes(diagnostic.source)) {
        return;
    }
    const MessageKind kind = diagnostic.kind == DiagnosticKind::Error     ? MessageKind::Error
                             : diagnostic.kind == DiagnosticKind::Warning ? MessageKind::Warning
                                                                          : MessageKind::Detail;
    messages_.line(kind, diagnostic.text);
}

bool ReaderMessages::takes(tarvix::binary::DiagnosticSource source) const {
    return source != tarvix::binary::DiagnosticSource::CacheBuild;
}

}  // namespace rayfold
