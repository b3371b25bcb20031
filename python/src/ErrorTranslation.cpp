// C++ failures into the rayfold.Error family, defined in rayfold/_errors.py.
#include <string>

#include <rayfold/gctp/Exception.h>

#include "Bindings.h"
#include "FileError.h"
#include "QueryError.h"

namespace py = pybind11;

namespace rayfold::python {

namespace {

// The names are looked up as attributes of rayfold._errors, so a class renamed there must be
// renamed here too.
const char* classNameOf(FileError::Kind kind) {
    switch (kind) {
        case FileError::Kind::Missing:
            return "MissingFileError";
        case FileError::Kind::Unreadable:
            return "UnreadableFileError";
        case FileError::Kind::Damaged:
            return "DamagedFileError";
    }
    return "Error";
}

// Raises rayfold._errors.<className>(*arguments).
template <typename... Arguments>
void raise(const char* className, Arguments&&... arguments) {
    const py::object type = py::module_::import("rayfold._errors").attr(className);
    const py::object value = type(std::forward<Arguments>(arguments)...);
    // PyErr_SetObject takes its own references, so type and value may go out of scope while the
    // error stays pending.
    PyErr_SetObject(type.ptr(), value.ptr());
}

// Joins the messages into one line: "a" and "b" give "a; b", and no messages give an empty text.
std::string projectionMessages(const tarvix::GCTP::Exception& error) {
    std::string text;
    for (const std::string& message : error.Messages()) {
        text += (text.empty() ? "" : "; ") + message;
    }
    return text;
}

}  // namespace

void bindErrors(py::module_&) {
    // pybind11 calls this with an exception that left a bound function. Rethrowing it lets the
    // catch clauses sort it by type; one that matches none of them leaves the lambda and goes on
    // to the next translator, so standard exceptions keep pybind11's usual mapping.
    py::register_exception_translator([](std::exception_ptr pending) {
        try {
            if (pending) {
                std::rethrow_exception(pending);
            }
        } catch (const FileError& error) {
            raise(classNameOf(error.kind()), error.file(), error.reason());
        } catch (const QueryError& error) {
            raise("QueryError", std::string(error.what()));
        } catch (const tarvix::GCTP::Exception& error) {
            raise("ProjectionError", projectionMessages(error));
        }
    });
}

}  // namespace rayfold::python
