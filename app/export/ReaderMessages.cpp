#include "app/export/ReaderMessages.h"

#include "app/run/RunMessages.h"

namespace rayfold {

void ReaderMessages::report(const tarvix::binary::Diagnostic& diagnostic) {
    using tarvix::binary::DiagnosticKind;
    if (diagnostic.source == tarvix::binary::DiagnosticSource::CacheBuild) {
        return;
    }
    const MessageKind kind = diagnostic.kind == DiagnosticKind::Error     ? MessageKind::Error
                             : diagnostic.kind == DiagnosticKind::Warning ? MessageKind::Warning
                                                                          : MessageKind::Detail;
    messages_.line(kind, diagnostic.text);
}

}  // namespace rayfold
