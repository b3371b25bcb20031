/*
 * Turns the readers' diagnostics into lines of the run, one line each, and drops those that come
 * from the cache build.
 */
#include "app/run/ReaderMessages.h"

namespace rayfold {

using tarvix::binary::DiagnosticKind;
using tarvix::binary::DiagnosticSource;

void ReaderMessages::report(const tarvix::binary::Diagnostic& diagnostic) {
    if (diagnostic.source == DiagnosticSource::CacheBuild) {
        return;
    }
    // Whatever is neither an error nor a warning becomes Detail.
    const MessageKind kind = diagnostic.kind == DiagnosticKind::Error     ? MessageKind::Error
                             : diagnostic.kind == DiagnosticKind::Warning ? MessageKind::Warning
                                                                          : MessageKind::Detail;
    messages_.line(kind, diagnostic.text);
}

}  // namespace rayfold
