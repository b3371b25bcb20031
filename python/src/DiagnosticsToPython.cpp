/*
 * Carries the readers' diagnostics from C++ to Python and picks the FileError for a failed cache
 * build. reportToPython makes one Python Diagnostic per entry and passes them on as a list in a
 * single call, while buildError touches no Python object and works only from the failure and the
 * diagnostics.
 */
#include "DiagnosticsToPython.h"

#include <pybind11/pybind11.h>

namespace py = pybind11;

namespace rayfold::python {

using tarvix::binary::Diagnostic;
using tarvix::binary::DiagnosticKind;
using tarvix::binary::DiagnosticSource;

namespace {

const char* kindName(DiagnosticKind kind) {
    switch (kind) {
        case DiagnosticKind::Note:
            return "note";
        case DiagnosticKind::Warning:
            return "warning";
        case DiagnosticKind::Error:
            return "error";
    }
    // Reached only by a value outside the enumerators.
    return "note";
}

// Local 8-bit text as Python sees file names: undecodable bytes survive as surrogates.
py::object localText(const std::string& text) {
    // The text goes over as bytes because pybind11 would decode a std::string as UTF-8 and raise
    // on bytes that are not.
    return py::module_::import("os").attr("fsdecode")(py::bytes(text));
}

}  // namespace

void reportToPython(const std::vector<Diagnostic>& diagnostics, bool failing) {
    // With nothing to tell, the Python module is not even imported.
    if (diagnostics.empty()) {
        return;
    }
    const py::object module = py::module_::import("rayfold._diagnostics");
    const py::object make = module.attr("Diagnostic");
    py::list entries;
    for (const Diagnostic& diagnostic : diagnostics) {
        const char* source =
            diagnostic.source == DiagnosticSource::CacheBuild ? "cache_build" : "file_reader";
        entries.append(make(kindName(diagnostic.kind), source, localText(diagnostic.file),
                            localText(diagnostic.text), localText(diagnostic.reason)));
    }
    module.attr("report")(entries, failing);
}

FileError buildError(const tarvix::binary::ReadFailure& failure,
                     const std::vector<Diagnostic>& diagnostics, const std::string& indexPath) {
    if (!failure.file.empty()) {
        return fileErrorAt(failure.file,
                           failure.reason.empty() ? "cannot be read" : failure.reason);
    }
    std::string reason = "the pair's results cannot be read";
    // There is no early exit, so the last warning or error decides: reasons "a" and then "b" give
    // "b". An entry without a reason lends its text instead.
    for (const Diagnostic& diagnostic : diagnostics) {
        if (diagnostic.kind != DiagnosticKind::Note) {
            reason = diagnostic.reason.empty() ? diagnostic.text : diagnostic.reason;
        }
    }
    return FileError(FileError::Kind::Damaged, indexPath, reason);
}

}  // namespace rayfold::python
