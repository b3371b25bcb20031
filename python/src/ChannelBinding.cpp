// rayfold.Pair.stats and frequency_response, rayfold.subcarrier_frequencies: the channel layer
// over a pair's paths.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <complex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <pybind11/complex.h>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "app/output/ChannelPaths.h"
#include <rayfold/binary/PathDataReader.h>
#include <rayfold/channel/ChannelStatistics.h>
#include <rayfold/channel/FrequencyGrid.h>
#include <rayfold/channel/FrequencyResponses.h>

#include "Bindings.h"
#include "ChannelPaths.h"
#include "NumpyArrays.h"
#include "PairCalls.h"
#include "PairReader.h"
#include "PathArrays.h"
#include "QueryError.h"

namespace py = pybind11;

namespace rayfold::python {

namespace {

using tarvix::binary::PathListBlock;
using tarvix::channel::ChannelPath;
using tarvix::channel::ChannelStatistics;
using tarvix::channel::FrequencyGrid;
using tarvix::channel::PathTypes;

using Frequencies = py::array_t<double, py::array::c_style | py::array::forcecast>;

// Brace initialisation goes by position, so these values must stay in the field order of
// StatisticsRecord; a swap of two double fields would still compile and fill the wrong columns.
// The casts narrow to the column types, which braces refuse to do implicitly.
StatisticsRecord recordOf(const QueryIndices& at, const ChannelStatistics& s) {
    return {at.point,
            at.txElement,
            at.rxElement,
            at.instance,
            static_cast<uint32_t>(s.paths),
            s.power,
            s.pathGain,
            s.strongestPower,
            s.strongestToa,
            s.firstToa,
            s.meanDelay,
            s.delaySpread,
            s.arrivalAzimuthSpread,
            s.departureAzimuthSpread,
            s.arrivalZenithSpread,
            s.departureZenithSpread,
            s.kFactor,
            static_cast<int8_t>(s.lineOfSight)};
}

// One row per combination of the point, in the nesting of its element and instance counts.
void addPointStatistics(PairReader& pair, uint32_t point, PathTypes types,
                        std::vector<StatisticsRecord>& records) {
    const PathListBlock& block = pair.pathList(point);
    // This comes before any row is made, since the loops below run once per claimed combination.
    // uint64_t on the first factor makes the whole product 64-bit: 2000 x 2000 x 2000 is
    // 8,000,000,000, past what 32 bits hold.
    checkClaimedCombinations(
        block, point,
        uint64_t{block.txElementCount()} * block.rxElementCount() * block.instanceCount());
    std::string file;
    // Read once per point, ahead of the loops: the same interactions serve each of its
    // combinations.
    const rayfold::PathIdRead read = pair.pathIds(point, file);
    const PointInteractions interactions = interactionsOf(block, read, file, point);
    std::vector<ChannelPath> paths;
    // The loops count in the fields of at itself, so it always holds the key of the row being
    // made.
    QueryIndices at{point, 0, 0, 0};
    for (at.txElement = 0; at.txElement < block.txElementCount(); ++at.txElement) {
        for (at.rxElement = 0; at.rxElement < block.rxElementCount(); ++at.rxElement) {
            for (at.instance = 0; at.instance < block.instanceCount(); ++at.instance) {
                // appendChannelPaths adds to the end, so without this a row would also count the
                // paths of the combinations before it. Clearing keeps the capacity for the next
                // round.
                paths.clear();
                rayfold::appendChannelPaths(block, at.txElement, at.rxElement, at.instance, types,
                                            true, interactions.direct, paths);
                records.push_back(
                    recordOf(at, tarvix::channel::channelStatistics(
                                     paths, pair.inputPower(at.instance), interactions.strings)));
            }
        }
    }
}

// The Python arguments become C++ values before onPair and the array is made after it, so the
// lambda works on C++ data alone. Rows follow the order of the requested points.
py::array_t<StatisticsRecord> statistics(PairReader& pair, const py::object& points,
                                         const py::object& types) {
    const std::vector<uint32_t> list = pointsOf(pair, points);
    // By default the paths the export writes: those of the CIR query.
    const PathTypes selected = channelPathTypes(filterOf(types).value_or(
        queryPathTypes(tarvix::binary::ResultType::Cir, tarvix::binary::BuildMode::BinaryIndex)));
    std::vector<StatisticsRecord> records = onPair(pair, [&] {
        std::vector<StatisticsRecord> rows;
        for (const uint32_t point : list) {
            addPointStatistics(pair, point, selected, rows);
        }
        return rows;
    });
    // Taken before records is moved from. Written inside the call it could read an emptied vector,
    // as the order in which arguments are evaluated is not fixed.
    const auto count = static_cast<py::ssize_t>(records.size());
    return arrayOwning(std::move(records), {count});
}

// A uniform grid when the frequencies are evenly spaced to rounding (each within 16 units in the
// last place of the largest of where the line through the first and the last puts it), since
// its response takes no exp per value; any other list as it is.
FrequencyGrid gridOf(const Frequencies& frequencies) {
    if (frequencies.ndim() != 1) {
        throw py::value_error("frequencies_hz: a one-dimensional array of frequencies");
    }
    const auto values = frequencies.unchecked<1>();
    // Frequencies asks pybind11 for a C-contiguous array of doubles, converted where needed, so
    // one pointer range covers all values even if the caller passed a strided slice or integers.
    std::vector<double> list(values.data(0), values.data(0) + values.shape(0));
    double largest = 0.0;
    for (const double f : list) {
        // The even-spacing test needs finite values: a single infinity would make the tolerance
        // infinite.
        if (!std::isfinite(f)) {
            throw py::value_error("frequencies_hz: not a finite frequency: " + std::to_string(f));
        }
        largest = std::max(largest, std::abs(f));
    }
    // With one value the step would be 0 / 0, and with none size() - 1 would wrap, so both go to
    // the list form.
    if (list.size() >= 2) {
        const size_t last = list.size() - 1;
        const double step = (list[last] - list[0]) / double(last);
        const double tolerance = 16.0 * DBL_EPSILON * largest;
        bool even = true;
        for (size_t k = 1; k < last && even; ++k) {
            // -30000, -15000, 0, 15000 has step 45000 / 3 = 15000 and a tolerance of about
            // 1.1e-10, and the inner values fit exactly. 0, 1, 3 has step 1.5, misses the middle
            // value by 0.5 and stays a list. The first and last values define the line, so they
            // are not tested, and two values always count as even. A falling list gives a negative
            // step, equal values a step of 0.
            even = std::abs(list[k] - (list[0] + double(k) * step)) <= tolerance;
        }
        if (even) {
            return FrequencyGrid::uniform(list[0], step, list.size());
        }
    }
    return FrequencyGrid::list(std::move(list));
}

unsigned threadsOf(std::optional<int64_t> threads) {
    if (!threads) {
        // hardware_concurrency may return 0 when the number of cores is unknown.
        return std::max(1u, std::thread::hardware_concurrency());
    }
    const int64_t count = *threads;
    if (count < 1) {
        throw py::value_error("threads: at least 1, or None for every core");
    }
    // The cap is applied in 64 bits, before the cast: with a 32-bit unsigned, 4294967296 would
    // otherwise become 0 threads.
    return static_cast<unsigned>(std::min<int64_t>(count, 4096));
}

// The paths of one instance of the points, combination after combination, as the channel layer
// takes them. Every point's file must hold the first one's element counts.
struct Table {
    std::vector<ChannelPath> paths;
    // Starts with 0 and gains the running total after each combination, so combination c owns the
    // paths from firstPath[c] up to, but not including, firstPath[c + 1]. Combinations of 2, 0 and
    // 3 paths give 0, 2, 2, 5. There is always one more entry than combinations.
    std::vector<size_t> firstPath{0};
    // Set by frequencyResponse before the first point is added; addPointPaths only compares
    // against them.
    size_t txElements = 0;
    size_t rxElements = 0;
};

void addPointPaths(PairReader& pair, uint32_t point, uint16_t instance, PathTypes types,
                   Table& table) {
    const PathListBlock& block = pair.pathList(point);
    // The instance count is left out of the product, as only one instance is taken here.
    checkClaimedCombinations(block, point,
                             uint64_t{block.txElementCount()} * block.rxElementCount());
    // Tested for each point, because the instance count comes from that point's own block.
    if (instance >= block.instanceCount()) {
        throw py::index_error("instance " + std::to_string(instance) +
                              " out of range: the pair has " +
                              std::to_string(block.instanceCount()));
    }
    // The result is one array with a single tx and a single rx dimension, so points of different
    // element counts cannot share it.
    if (block.txElementCount() != table.txElements || block.rxElementCount() != table.rxElements) {
        throw QueryError("receiver point " + std::to_string(point) +
                         " lies in a file with other element counts than the points before it; "
                         "take it in a call of its own");
    }
    // The response needs no interaction strings, so unlike addPointStatistics this never calls
    // pathIds and passes an empty list instead.
    static const std::vector<uint8_t> kNoInteractions;
    // This nesting, with rx running fastest inside tx and points outermost in the caller, is the
    // axis order of the array frequencyResponse returns. Changing it here alone would mislabel the
    // values.
    for (uint16_t t = 0; t < block.txElementCount(); ++t) {
        for (uint16_t r = 0; r < block.rxElementCount(); ++r) {
            rayfold::appendChannelPaths(block, t, r, instance, types, false, kNoInteractions,
                                        table.paths);
            // Pushed even when the combination added no paths; skipping it would shift the ranges
            // of those that follow.
            table.firstPath.push_back(table.paths.size());
        }
    }
}

// Gathers the paths of all points into one Table, then computes the responses in a single call
// over it, so the threads share the work of the whole request. Arguments are converted and checked
// first, before any point is read.
py::array_t<std::complex<double>> frequencyResponse(PairReader& pair, const Frequencies& hz,
                                                    const py::object& points, int64_t instance,
                                                    const py::object& types,
                                                    std::optional<int64_t> threads) {
    const FrequencyGrid grid = gridOf(hz);
    const std::vector<uint32_t> list = pointsOf(pair, points);
    const auto at = checkedIndex<uint16_t>("instance", instance);
    const std::optional<tarvix::binary::PathTypeFilter> filter = filterOf(types);
    // The default differs from that of statistics, which takes the paths of the CIR query, so the
    // two calls may cover different paths when types is None.
    const PathTypes selected = filter ? channelPathTypes(*filter) : PathTypes::channelMatrix();
    const unsigned workers = threadsOf(threads);
    Table table;
    // These counts stand only when no point is asked for and give the empty result its shape, (0,
    // tx, rx, frequencies). Otherwise the first point's own counts replace them below.
    table.txElements = pair.txElements();
    table.rxElements = pair.rxElements();
    LargeArray<std::complex<double>> out = onPair(pair, [&] {
        if (!list.empty()) {
            const PathListBlock& first = pair.pathList(list.front());
            table.txElements = first.txElementCount();
            table.rxElements = first.rxElementCount();
            // The hint is bounded by what the files hold, and so is its product with element
            // counts that records prove.
            const size_t hint = list.size() > 1 ? pair.pathCountHint(list) : 0;
            // Only spares the vector from regrowing: a hint that is too low, or the 0 used for a
            // single point, changes no result.
            table.paths.reserve(hint * table.txElements * table.rxElements);
        }
        for (const uint32_t point : list) {
            addPointPaths(pair, point, at, selected, table);
        }
        // firstPath now holds points x tx x rx + 1 entries: 3 points of 2 x 4 elements give 25.
        const tarvix::channel::PathTable paths{table.paths, table.firstPath, list.size(),
                                               table.txElements, table.rxElements};
        // One value per combination and frequency: those 24 combinations at 100 frequencies need
        // 2400.
        LargeArray<std::complex<double>> values(paths.combinations() * grid.size());
        tarvix::channel::frequencyResponses(paths, pair.inputPower(at), grid, values, workers,
                                            selected);
        return values;
    });
    // The four dimensions multiply to the length of out, with frequency innermost.
    return arrayOwning(
        std::move(out),
        {static_cast<py::ssize_t>(list.size()), static_cast<py::ssize_t>(table.txElements),
         static_cast<py::ssize_t>(table.rxElements), static_cast<py::ssize_t>(grid.size())});
}

// count is signed so that a negative number reaches the check below and raises ValueError, instead
// of failing pybind11's argument conversion with a TypeError.
py::array_t<double> subcarrierFrequencies(int64_t count, double spacing) {
    // Cast to size_t, -1 would turn into a huge count. Zero passes.
    if (count < 0) {
        throw py::value_error("count: not a number of subcarriers: " + std::to_string(count));
    }
    if (!std::isfinite(spacing)) {
        throw py::value_error("spacing_hz: not a finite spacing");
    }
    std::vector<double> offsets =
        tarvix::channel::subcarrierOffsets(static_cast<size_t>(count), spacing);
    const auto size = static_cast<py::ssize_t>(offsets.size());
    return arrayOwning(std::move(offsets), {size});
}

// The columns named here are those recordOf fills, so a change to the record has to be made in
// this text as well.
const char kStatsDoc[] = R"(Channel statistics of every combination of receiver points.

points: a receiver point index, a sequence of them, or None for every point; types: path type
codes to take (see rayfold.PathType), or None for the paths the CSV export writes (specular,
display and diffuse scattering). Returns a structured array, one row per combination, point
outermost, then tx element, rx element and instance, over each point's own element and
instance counts: point (uint32), tx_element, rx_element, instance (uint16, from 0); paths
(uint32, the taken paths); power_w (W, their sum), path_gain (power over the instance's input
power from the transmitter antenna; NaN where it holds none), strongest_power_w (W) and
strongest_toa_s (s) of the strongest path, first_toa_s, mean_delay_s, delay_spread_s (RMS, s),
asa_rad, asd_rad, zsa_rad, zsd_rad (circular spreads of the arrival and departure azimuth and
zenith, rad), k_factor (the strongest path's power over the others', linear), los (int8: 1 when
a taken path's interaction string in the point's .p2m file is exactly "Tx-Rx", 0 when none is,
-1 when the file is missing or lists none of the point's paths; it is read as the export reads
it, with strings for specular, display and diffuse scattering paths alone). Only paths of finite
non-zero power count in the values but paths and los; a combination without one has power_w 0
and NaN for the rest. A .p2m file that cannot be read, or whose entries do not match the point's
paths, raises its FileError.)";

const char kFrequencyResponseDoc[] = R"(Frequency responses of receiver points at baseband offsets.

frequencies_hz: a one-dimensional array of offsets from the carrier (Hz, finite, any order);
points: a receiver point index, a sequence of them, or None for every point; instance: the
instance, from 0; types: path type codes, or None for those the channel matrix sums (specular,
aggregate PO and diffuse scattering); threads: threads to compute on, None for every core.
Returns complex128 of shape (points, tx elements, rx elements, frequencies):
H(f) = sum_n sqrt(P_n / P_in) exp(-j phi_n) exp(-j 2 pi f tau_n) over the taken paths, P_in the
instance's input power (1 W where the antenna holds none), so that H(0) is channel_matrix.
Evenly spaced frequencies (rayfold.subcarrier_frequencies) take the fast uniform-grid sum.
Points whose files hold other element counts than the first point's raise QueryError.)";

// The division rounds down, so an odd count is symmetric about the carrier: 5 gives -2, -1, 0, 1,
// 2 times the spacing, while an even count has one more offset below than above.
const char kSubcarriersDoc[] = R"(Offsets of OFDM subcarriers from the carrier.

float64 array of count values (k - count // 2) * spacing_hz for k = 0 ... count - 1 (Hz):
count 4 at 15 kHz gives -30, -15, 0, 15 kHz.)";

}  // namespace

void bindChannel(py::module_& module) {
    // Borrows the class bindPair has already put in the module, since registering PairReader a
    // second time would fail. The cast checks nothing, so the template arguments must be the ones
    // the class was registered with, holder type included.
    auto pair = py::reinterpret_borrow<py::class_<PairReader, std::shared_ptr<PairReader>>>(
        module.attr("Pair"));
    pair.def("stats", &statistics, py::arg("points") = py::none(), py::arg("types") = py::none(),
             kStatsDoc);
    // The names and defaults here are the Python signature; their order must match the C++
    // parameters after pair, as pybind11 pairs them by position.
    pair.def("frequency_response", &frequencyResponse, py::arg("frequencies_hz"),
             py::arg("points") = py::none(), py::arg("instance") = 0, py::arg("types") = py::none(),
             py::arg("threads") = py::none(), kFrequencyResponseDoc);
    module.def("subcarrier_frequencies", &subcarrierFrequencies, py::arg("count"),
               py::arg("spacing_hz"), kSubcarriersDoc);
}

}  // namespace rayfold::python
