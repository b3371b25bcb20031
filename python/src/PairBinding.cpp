// rayfold.Pair: the queries of one transmitter/receiver set pair as numpy arrays.
#include <complex>
#include <cstring>
#include <optional>
#include <string>

#include <pybind11/complex.h>
#include <pybind11/numpy.h>

#include "Bindings.h"
#include "DiagnosticsToPython.h"
#include "NumpyArrays.h"
#include "PairCalls.h"
#include "PairReader.h"
#include "PathArrays.h"
#include <rayfold/binary/PathResults.h>

namespace py = pybind11;

namespace rayfold::python {

using tarvix::binary::AngleRow;
using tarvix::binary::CirRow;
using tarvix::binary::PathTypeFilter;
using tarvix::binary::ResultRows;

namespace {

using Pair = std::shared_ptr<PairReader>;

using tarvix::binary::ResultType;

// Runs inside onPair's callback, where the interpreter lock is released, so it fills a plain
// vector and leaves the numpy array to recordArray. Row k of the result becomes record k, which
// keeps the query's row order.
std::vector<CirRecord> cirRecords(const ResultRows& rows) {
    std::vector<CirRecord> records(rows.rowCount());
    for (size_t k = 0; k < records.size(); ++k) {
        const CirRow row = cirRowAt(rows, k);
        records[k] = {static_cast<uint32_t>(row.pathId), static_cast<uint32_t>(row.sourceId),
                      row.power, row.phase, row.timeOfArrival};
    }
    return records;
}

// Serves both angles and angleBins, which is why their arrays have the same fields. In a bin row
// the columns that do not apply still hold a value, so nothing here has to tell the two cases
// apart.
std::vector<AngleRecord> angleRecords(const ResultRows& rows) {
    std::vector<AngleRecord> records(rows.rowCount());
    for (size_t k = 0; k < records.size(); ++k) {
        const AngleRow row = angleRowAt(rows, k);
        records[k] = {static_cast<uint32_t>(row.pathId),
                      static_cast<uint32_t>(row.sourceId),
                      row.aoaPhi,
                      row.aoaTheta,
                      row.aodPhi,
                      row.aodTheta,
                      row.power};
    }
    return records;
}

template <typename Record>
py::array_t<Record> recordArray(std::vector<Record>&& records) {
    // The count must be taken before the move, which hands the vector's storage to the array and
    // leaves nothing to count.
    const auto count = static_cast<py::ssize_t>(records.size());
    return arrayOwning(std::move(records), {count});
}

// Rows of 2 x nRx values (real, imaginary) per transmitter element as complex numbers.
py::array_t<std::complex<double>> complexMatrix(const ResultRows& rows) {
    // Two doubles make one complex number. With 3 transmitter and 2 receiver elements, 12 doubles
    // give 6 values; value 5 comes from doubles 10 and 11 and lands in row 2, column 1, since
    // numpy reads the flat storage row by row.
    std::vector<std::complex<double>> values(rows.values.size() / 2);
    for (size_t k = 0; k < values.size(); ++k) {
        values[k] = {rows.values[2 * k], rows.values[2 * k + 1]};
    }
    const auto tx = static_cast<py::ssize_t>(rows.rowCount());
    const auto rx = static_cast<py::ssize_t>(rows.width / 2);
    return arrayOwning(std::move(values), {tx, rx});
}

py::array_t<CirRecord> cir(PairReader& pair, int64_t point, int64_t tx, int64_t rx,
                           int64_t instance, const py::object& types) {
    // Indices and filter are converted before onPair, while the interpreter lock is held, because
    // types is a Python object. The callback then works on C++ values only.
    const QueryIndices at = indicesOf(point, tx, rx, instance);
    const std::optional<PathTypeFilter> filter = filterOf(types);
    return recordArray(onPair(pair, [&] {
        // Tests whether a filter was given, not whether it holds codes; without one, the query
        // applies its own. The false asks filteredRows for impulse response rows, where angles
        // passes true.
        return cirRecords(filter ? pair.filteredRows(false, at, *filter)
                                 : pair.query(ResultType::Cir, at));
    }));
}

py::array_t<AngleRecord> angles(PairReader& pair, int64_t point, int64_t tx, int64_t rx,
                                int64_t instance, const py::object& types) {
    const QueryIndices at = indicesOf(point, tx, rx, instance);
    const std::optional<PathTypeFilter> filter = filterOf(types);
    // Follows the same path as cir: the rows are read and converted in the callback, and the array
    // is made after it returns.
    return recordArray(onPair(pair, [&] {
        return angleRecords(filter ? pair.filteredRows(true, at, *filter)
                                   : pair.query(ResultType::Angles, at));
    }));
}

py::array_t<std::complex<double>> channelMatrix(PairReader& pair, int64_t point, int64_t instance,
                                                const py::object& types) {
    // The matrix covers all element pairs at once, so there is no element to choose and 0 is
    // passed for both.
    const QueryIndices at = indicesOf(point, 0, 0, instance);
    const std::optional<PathTypeFilter> filter = filterOf(types);
    // Unlike the record queries, the raw rows leave the callback and complexMatrix converts them
    // afterwards, as it also creates the numpy array and needs the interpreter lock for that.
    return complexMatrix(onPair(pair, [&] {
        return filter ? pair.filteredChannelMatrix(at, *filter)
                      : pair.query(ResultType::ChannelMatrix, at);
    }));
}

py::array_t<AngleRecord> angleBins(PairReader& pair, int64_t point, int64_t tx, int64_t rx,
                                   int64_t instance, const std::string& side,
                                   const std::string& angle) {
    // Both words are checked here because the choice below tests one value of each: past this
    // point, not "arrival" means departure and not "phi" means theta. Without the check, a
    // misspelt word would silently select those.
    if ((side != "arrival" && side != "departure") || (angle != "theta" && angle != "phi")) {
        throw py::value_error("side is 'arrival' or 'departure', angle 'theta' or 'phi'");
    }
    const bool arrival = side == "arrival";
    const ResultType type =
        angle == "phi" ? (arrival ? ResultType::ArrivalPhiBins : ResultType::DeparturePhiBins)
                       : (arrival ? ResultType::ArrivalThetaBins : ResultType::DepartureThetaBins);
    // No path type filter is offered here, since the bin type itself decides which paths are
    // summed.
    const QueryIndices at = indicesOf(point, tx, rx, instance);
    return recordArray(onPair(pair, [&] { return angleRecords(pair.query(type, at)); }));
}

template <typename Record>
std::vector<Record> radarRecords(const ResultRows& rows) {
    std::vector<Record> records(rows.rowCount());
    for (size_t k = 0; k < records.size(); ++k) {
        // Copies a row's bytes straight into the record, so the struct's members must be doubles
        // in the order of the query's columns: 4 values (32 bytes) for the aggregate paths, 5 (40
        // bytes) for the time bins. Reordering members would swap values without any error.
        std::memcpy(&records[k], rows.row(k), sizeof(Record));
    }
    return records;
}

// Returns the untyped py::array because the two kinds of path give different dtypes: only the
// time-bin record has toa_s.
py::array radarCrossSection(PairReader& pair, int64_t point, int64_t tx, int64_t rx,
                            int64_t instance, const std::string& paths) {
    if (paths != "aggregate" && paths != "time_bin") {
        throw py::value_error("paths is 'aggregate' or 'time_bin'");
    }
    const QueryIndices at = indicesOf(point, tx, rx, instance);
    const bool timed = paths == "time_bin";
    ResultRows rows = onPair(pair, [&] {
        return pair.query(
            timed ? ResultType::TimeBinRadarCrossSection : ResultType::RadarCrossSection, at);
    });
    // The record type is a template argument and so fixed at compile time, which is why the
    // run-time choice needs two calls. It must agree with the result type queried above, or the
    // copy would read rows of the wrong width.
    if (timed) {
        return recordArray(radarRecords<TimedRadarCrossSectionRecord>(rows));
    }
    return recordArray(radarRecords<RadarCrossSectionRecord>(rows));
}

py::dict paths(PairReader& pair, const py::object& points) {
    // Resolves the points argument to a plain list of indices before the callback, for it may be
    // an int, a sequence or None.
    const std::vector<uint32_t> list = pointsOf(pair, points);
    PathArrays arrays = onPair(pair, [&] {
        PathArrays read;
        // The hint lets the arrays be reserved once for all points and not grow as they are
        // appended to. A single point needs none, as its own block gives the size; 0 switches the
        // reservation off.
        const size_t hint = list.size() > 1 ? pair.pathCountHint(list) : 0;
        for (uint32_t point : list) {
            const auto& block = pair.pathList(point);
            // Reserving has to wait for the first block, which is passed along with the hint,
            // since a path count alone does not give the array sizes: element and instance counts
            // multiply it.
            if (hint > 0 && !read.counted) {
                reservePathArrays(block, hint, read);
            }
            // Points are appended in list order, so the paths of one point stay together and the
            // rows follow the caller's order.
            appendPathArrays(block, point, read);
        }
        return read;
    });
    // The shapes are those of flat storage with the path as the slowest axis and the instance as
    // the fastest. With 100 paths, 2 transmitter and 4 receiver elements and 3 instances, each
    // angle array holds 800 values and each power, phase or time array 2400. Angles have no
    // instance axis.
    const auto p = static_cast<py::ssize_t>(arrays.paths);
    const auto t = static_cast<py::ssize_t>(arrays.txElements);
    const auto r = static_cast<py::ssize_t>(arrays.rxElements);
    const auto i = static_cast<py::ssize_t>(arrays.instances);
    py::dict out;
    // Each vector gives its storage to its own numpy array, so nothing is copied and the moved
    // members of arrays must not be read again.
    out["point"] = arrayOwning(std::move(arrays.point), {p});
    out["path_id"] = arrayOwning(std::move(arrays.pathId), {p});
    out["source_id"] = arrayOwning(std::move(arrays.sourceId), {p});
    out["aoa_phi_rad"] = arrayOwning(std::move(arrays.aoaPhi), {p, t, r});
    out["aoa_theta_rad"] = arrayOwning(std::move(arrays.aoaTheta), {p, t, r});
    out["aod_phi_rad"] = arrayOwning(std::move(arrays.aodPhi), {p, t, r});
    out["aod_theta_rad"] = arrayOwning(std::move(arrays.aodTheta), {p, t, r});
    out["power_w"] = arrayOwning(std::move(arrays.power), {p, t, r, i});
    out["phase_rad"] = arrayOwning(std::move(arrays.phase), {p, t, r, i});
    out["toa_s"] = arrayOwning(std::move(arrays.timeOfArrival), {p, t, r, i});
    return out;
}

py::array_t<double> receiverPositions(PairReader& pair) {
    std::vector<double> xyz = onPair(pair, [&] { return pair.receiverPositions(); });
    // Three coordinates per point, so 12 values make 4 rows; counted before the vector is moved
    // away.
    const auto points = static_cast<py::ssize_t>(xyz.size() / 3);
    return arrayOwning(std::move(xyz), {points, py::ssize_t{3}});
}

py::array_t<double> transmitterPosition(PairReader& pair) {
    std::vector<double> xyz = onPair(pair, [&] { return pair.transmitterPosition(); });
    // One point only, so the shape is a flat (3,) and not (1, 3).
    return arrayOwning(std::move(xyz), {py::ssize_t{3}});
}

// The field names, types and units promised here come from CirRecord and its dtype registration,
// so a change there must be made here too. As an example of the path type bits, path_id 37 is 2 *
// 16 + 5 and so has type 5.
const char kCirDoc[] = R"(Complex impulse response of one receiver point.

Arguments: point (receiver point index, from 0), tx_element, rx_element, instance (indices from
0); types: path type codes to accept (see rayfold.PathType), or None for the query's own
filter (specular, display and diffuse scattering paths, as the CSV export has them).

Returns a structured array, one row per accepted path in file order: path_id (uint32, low 4 bits
the path type), source_id (uint32), power_w (received power, W), phase_rad (rad), toa_s (time of
arrival, s).)";

const char kAnglesDoc[] = R"(Angles of arrival and departure of one receiver point.

Arguments as for cir(). Returns a structured array, one row per accepted path in file order:
path_id, source_id (uint32), aoa_phi_rad, aoa_theta_rad, aod_phi_rad, aod_theta_rad (rad),
power_w (W).)";

const char kChannelMatrixDoc[] = R"(Channel matrix of one receiver point and instance.

complex128 array of shape (tx elements, rx elements): the conjugate of the coherent sum of the
accepted paths' amplitudes (sqrt(W)) per element pair, divided by the square root of the
instance's input power (W). types: path type codes, or None for aggregate, specular and diffuse
scattering paths.)";

const char kAngleBinsDoc[] = R"(Coherent sums of the angle-bin paths grouped by one angle.

side: 'arrival' (arrival angle bin paths, grouped by an angle of arrival) or 'departure';
angle: 'theta' or 'phi'. One row per bin in ascending angle order, fields as for angles(): the
grouped angle (as stored, at 1e-7 resolution) in its column, 90 in the other theta columns, 0 in
the rest, power_w the squared magnitude of the bin's summed amplitude (W).)";

// The -250 corresponds to 1e-25 m^2; it keeps the column finite where the logarithm of zero would
// be minus infinity.
const char kRadarDoc[] = R"(Radar cross section per path of one receiver point.

Reads receiver elements rx_element and rx_element + 1. paths: 'aggregate' (aggregate paths) or
'time_bin'. One row per path: sigma1_db, sigma2_db (radar cross section of each element,
10 log10(m^2), -250 for none), phase1_rad, phase2_rad (rad, in (-pi, pi]); 'time_bin' adds
toa_s (corrected time of arrival, s). Raises QueryError when the set lacks what the radar
equation needs (frequency, input power, atmosphere, power factor, locations).)";

// The first axis is shared by all arrays of the dict: index n is the same path in each, and
// point[n] tells which receiver point it belongs to.
const char kPathsDoc[] = R"(Every path of receiver points with all its values.

points: a receiver point index, a sequence of them (read in that order), or None for every
point of the pair in one call. Returns a dict of arrays over the P paths of those points, each
point's paths in file order, T transmitter and R receiver elements and I instances: point,
path_id, source_id (uint32, shape (P,)); aoa_phi_rad, aoa_theta_rad, aod_phi_rad,
aod_theta_rad (rad, shape (P, T, R)); power_w (W), phase_rad (rad), toa_s (s) of shape
(P, T, R, I). No path type filter applies. Points whose files hold other element or instance
counts than the first point's raise QueryError: read them in separate calls.)";

}  // namespace

void bindPair(py::module_& module) {
    // Must come before any query can return records, because the array types of the methods below
    // rely on these dtypes.
    registerRecordTypes();
    // The shared_ptr holder lets C++ code and Python objects own a reader together, so it lives as
    // long as either still uses it. No constructor is bound, so Python code cannot create a Pair
    // by calling the class.
    py::class_<PairReader, Pair>(module, "Pair",
                                 R"(One transmitter/receiver set pair of a result set.

Its queries read the pair's path results files, with the interpreter lock released, so threads
may query different pairs at once (queries of one pair take turns).)")
        .def_property_readonly("tx_set", &PairReader::txSet, "Transmitter set id.")
        .def_property_readonly("rx_set", &PairReader::rxSet, "Receiver set id.")
        .def_property_readonly("tx_point", &PairReader::singlePoint,
                               "Point index of the single-point side, as the index lists it.")
        .def_property_readonly("kind", &PairReader::kind,
                               "File kind: 1 point to set, 8 monostatic, 9 many to point.")
        .def_property_readonly("receiver_points", &PairReader::receiverPoints,
                               "Number of receiver points the path files cover.")
        .def_property_readonly("tx_elements", &PairReader::txElements,
                               "Transmitter elements (of the file holding point 0).")
        .def_property_readonly("rx_elements", &PairReader::rxElements,
                               "Receiver elements (of the file holding point 0).")
        .def_property_readonly("instances", &PairReader::instances,
                               "Instances (of the file holding point 0).")
        .def("cir", &cir, py::arg("point"), py::arg("tx_element") = 0, py::arg("rx_element") = 0,
             py::arg("instance") = 0, py::arg("types") = py::none(), kCirDoc)
        .def("angles", &angles, py::arg("point"), py::arg("tx_element") = 0,
             py::arg("rx_element") = 0, py::arg("instance") = 0, py::arg("types") = py::none(),
             kAnglesDoc)
        .def("channel_matrix", &channelMatrix, py::arg("point"), py::arg("instance") = 0,
             py::arg("types") = py::none(), kChannelMatrixDoc)
        .def("angle_bins", &angleBins, py::arg("point"), py::arg("tx_element") = 0,
             py::arg("rx_element") = 0, py::arg("instance") = 0, py::arg("side") = "arrival",
             py::arg("angle") = "theta", kAngleBinsDoc)
        .def("radar_cross_section", &radarCrossSection, py::arg("point"), py::arg("tx_element") = 0,
             py::arg("rx_element") = 0, py::arg("instance") = 0, py::arg("paths") = "aggregate",
             kRadarDoc)
        .def("paths", &paths, py::arg("points") = py::none(), kPathsDoc)
        .def("receiver_positions", &receiverPositions,
             "Position of every receiver point in the local frame (x east, y north, z up; m), "
             "an array of shape (receiver_points, 3); NaN where a point has no location.")
        .def("transmitter_position", &transmitterPosition,
             "Position of the pair's single point in the local frame (x, y, z; m), its first "
             "transmit element, as paths.h5's tx_position: NaN for a monostatic pair, whose "
             "transmitter is at each receiver point, and where the point has no transmit "
             "element (a many-to-point pair's receiver) or no location.")
        .def("__repr__", [](const PairReader& pair) {
            // Built from the plain getters without onPair, so printing a pair runs none of its
            // queries.
            return "<rayfold.Pair tx_set=" + std::to_string(pair.txSet()) +
                   " rx_set=" + std::to_string(pair.rxSet()) +
                   " kind=" + std::to_string(pair.kind()) +
                   " receiver_points=" + std::to_string(pair.receiverPoints()) + ">";
        });
}

}  // namespace rayfold::python
