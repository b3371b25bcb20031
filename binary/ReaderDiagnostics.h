#pragma once

#include <string>
#include <utility>

#include <rayfold/binary/BinaryStream.h>
#include <rayfold/binary/Diagnostics.h>

namespace tarvix::binary {

// A file reader's remark on the content of the stream's file, to the stream's sink.
inline void remark(BinaryStream& stream, DiagnosticKind kind, std::string text) {
    Diagnostic diagnostic;
    diagnostic.kind = kind;
    diagnostic.source = DiagnosticSource::FileReader;
    diagnostic.file = stream.name();
    diagnostic.text = std::move(text);
    stream.diagnostics().report(diagnostic);
}

}  // namespace tarvix::binary
