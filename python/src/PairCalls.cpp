/*
 * Turns the loosely typed arguments of Python calls into the narrow types PairReader takes.
 * Indices that do not fit their type raise index_error here; whether they lie within the pair's
 * own counts is left to the reader, so a point that passes here can still be refused later.
 */
#include "PairCalls.h"

#include <pybind11/numpy.h>

namespace py = pybind11;

namespace rayfold::python {

QueryIndices indicesOf(int64_t point, int64_t tx, int64_t rx, int64_t instance) {
    return {checkedIndex<uint32_t>("receiver point", point),
            checkedIndex<uint16_t>("transmitter element", tx),
            checkedIndex<uint16_t>("receiver element", rx),
            checkedIndex<uint16_t>("instance", instance)};
}

std::optional<tarvix::binary::PathTypeFilter> filterOf(const py::object& types) {
    if (types.is_none()) {
        return std::nullopt;
    }
    // An empty sequence gives an empty filter, which stays distinct from the nullopt returned for
    // None.
    tarvix::binary::PathTypeFilter filter;
    for (const py::handle item : types) {
        const int code = py::int_(py::reinterpret_borrow<py::object>(item));
        if ((code < 1 || code > 7) && code != 16) {
            throw py::value_error("not a path type code: " + std::to_string(code));
        }
        filter.push_back(code);
    }
    return filter;
}

std::vector<uint32_t> pointsOf(const PairReader& pair, const py::object& points) {
    std::vector<uint32_t> list;
    const auto add = [&list](const py::handle item) {
        const auto index = py::int_(py::reinterpret_borrow<py::object>(item)).cast<int64_t>();
        list.push_back(checkedIndex<uint32_t>("receiver point", index));
    };
    if (points.is_none()) {
        list.resize(pair.receiverPoints());
        for (uint32_t k = 0; k < list.size(); ++k) {
            list[k] = k;
        }
    } else if (py::isinstance<py::array>(points)) {
        // Tested before PyIndex_Check because numpy arrays fill the index slot too. ravel lets a
        // 0-d array be iterated as one point.
        for (const py::handle item : points.attr("ravel")()) {
            add(item);
        }
    } else if (PyIndex_Check(points.ptr())) {
        add(points);
    } else {
        for (const py::handle item : points) {
            add(item);
        }
    }
    return list;
}

}  // namespace rayfold::python
