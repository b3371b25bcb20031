#pragma once

#include <cstdint>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <pybind11/pybind11.h>

#include <rayfold/binary/Diagnostics.h>
#include <rayfold/binary/PathResults.h>

#include "DiagnosticsToPython.h"
#include "PairReader.h"

namespace rayfold::python {

// What every call of rayfold.Pair does with its arguments and the pair.

template <typename T>
T checkedIndex(const char* what, int64_t value) {
    if (value < 0 || value > int64_t{std::numeric_limits<T>::max()}) {
        throw pybind11::index_error(std::string(what) + " " + std::to_string(value) +
                                    " out of range");
    }
    return static_cast<T>(value);
}

QueryIndices indicesOf(int64_t point, int64_t tx, int64_t rx, int64_t instance);

// None: the query's own filter; otherwise path type codes 1..7 or 16 (ValueError for others).
std::optional<tarvix::binary::PathTypeFilter> filterOf(const pybind11::object& types);

// None: every receiver point; an integer (Python's or numpy's): that point; otherwise the
// points it holds, in order.
std::vector<uint32_t> pointsOf(const PairReader& pair, const pybind11::object& points);

// Runs query on the pair with the GIL released and the pair locked (the lock is only ever taken
// without the GIL, so two threads cannot wait for each other), then hands what the readers
// reported to Python, before the result or the failure.
template <typename Query>
auto onPair(PairReader& pair, Query&& query) {
    std::optional<decltype(query())> result;
    std::exception_ptr failure;
    std::vector<tarvix::binary::Diagnostic> diagnostics;
    {
        pybind11::gil_scoped_release release;
        std::lock_guard<std::mutex> lock(pair.mutex());
        try {
            result.emplace(query());
        } catch (...) {
            failure = std::current_exception();
        }
        diagnostics = pair.takeDiagnostics();
    }
    reportToPython(diagnostics, failure != nullptr);
    if (failure) {
        std::rethrow_exception(failure);
    }
    return std::move(*result);
}

}  // namespace rayfold::python
