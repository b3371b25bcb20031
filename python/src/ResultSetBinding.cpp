// rayfold.open and rayfold.ResultSet: a results directory, its index and its pairs.
#include <set>
#include <tuple>

#include <pybind11/stl.h>

#include <rayfold/binary/BinaryFileHeader.h>

#include "Bindings.h"
#include "DiagnosticsToPython.h"
#include "PairReader.h"
#include "ResultSetFile.h"

namespace py = pybind11;

namespace rayfold::python {

namespace {

using tarvix::binary::PathFileEntry;

// Copies of this struct share the index and the readers, since both are held by shared_ptr. Each
// reader is also given the file pointer when it is built.
struct ResultSet {
    std::shared_ptr<const ResultSetFile> file;
    std::vector<std::shared_ptr<PairReader>> pairs;
};

bool isPathResults(int32_t kind) {
    return kind == tarvix::binary::PointToSetPathResults ||
           kind == tarvix::binary::MonostaticPathResults ||
           kind == tarvix::binary::ManyToPointPathResults;
}

// The reader an entry gets, as the export builds it: only a point-to-set pair is told its
// single point, so the other kinds read alike for every such entry.
std::tuple<int32_t, int32_t, int32_t, int32_t> readerKey(const PathFileEntry& entry) {
    // The index of the point counts for point-to-set entries alone. Two of those for sets 1 and 2
    // with points 0 and 4 give different keys and so two readers, while two monostatic entries for
    // the same sets both end in 0 and share one.
    const bool byPoint = entry.kind == tarvix::binary::PointToSetPathResults;
    return {entry.txSetId, entry.rxSetId, entry.kind, byPoint ? entry.singlePointIndex : 0};
}

// One reader per distinct pair of the index, in index order, into set as they are built, so
// that a failure leaves the diagnostics of those built. Time series results have no queries
// and are left out.
void openResultSet(const std::string& directory, ResultSet& set,
                   tarvix::binary::Diagnostics& diagnostics) {
    // Must come first: the check of the listed files and the readers below work from set.file.
    set.file = std::make_shared<const ResultSetFile>(loadResultSetFile(directory, diagnostics));
    // Read again by the pairs, which report what these readers would.
    checkListedFiles(*set.file, tarvix::binary::discardedDiagnostics());
    std::set<std::tuple<int32_t, int32_t, int32_t, int32_t>> seen;
    for (const PathFileEntry& entry : set.file->index.pathFiles) {
        // The insert stands last so that an entry skipped for its type or kind never claims a key.
        // Its second member is false for a key already seen, which drops the repeat and keeps the
        // first entry's place in the order.
        if (entry.typeChar == 's' && isPathResults(entry.kind) &&
            seen.insert(readerKey(entry)).second) {
            // Stored before it is tested, so that open() still finds a failed reader in set.pairs
            // and can report its diagnostics before the error.
            set.pairs.push_back(std::make_shared<PairReader>(set.file, entry));
            if (!set.pairs.back()->isValid()) {
                throw set.pairs.back()->buildError();
            }
        }
    }
}

ResultSet open(const std::string& directory) {
    ResultSet set;
    tarvix::binary::DiagnosticLog diagnostics;
    // Holds the failure across the reports below. Letting it propagate at once would lose the
    // messages that explain it.
    std::exception_ptr failure;
    {
        // Nothing in this block may touch Python objects, since other Python threads can run
        // meanwhile. The lock is taken again where the block ends, ahead of the first report.
        py::gil_scoped_release release;
        try {
            openResultSet(directory, set, diagnostics);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    reportToPython(diagnostics.entries(), failure != nullptr);
    // The readers' messages follow those of the index, in the order the readers were built. After
    // a failure this covers the pairs up to and including the one that failed.
    for (const auto& pair : set.pairs) {
        reportToPython(pair->takeDiagnostics(), failure != nullptr);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return set;
}

// Builds a new dict at each access, so changing it in Python leaves the result set as it was.
py::dict originOf(const ResultSet& set) {
    const auto& origin = set.file->index.origin;
    py::dict out;
    out["latitude_deg"] = origin.latitude;
    out["longitude_deg"] = origin.longitude;
    out["height_m"] = origin.height;
    return out;
}

py::list locationSetsOf(const ResultSet& set) {
    py::list out;
    for (const auto& entry : set.file->index.locationFiles) {
        py::dict item;
        item["file"] = entry.fileName;
        item["tx_set"] = entry.txSetId;
        item["rx_set"] = entry.rxSetId;
        item["location_set"] = entry.locationSetId;
        // A string of length one, as a Python caller compares it with 's' or 't'.
        item["type"] = std::string(1, entry.typeChar);
        out.append(item);
    }
    return out;
}

}  // namespace

// No constructor is bound, so Python code gets a ResultSet from rayfold.open() and cannot create
// an empty one, whose null file pointer these properties would dereference.
void bindResultSet(py::module_& module) {
    py::class_<ResultSet>(module, "ResultSet", "A results directory opened by rayfold.open().")
        .def_property_readonly(
            "directory", [](const ResultSet& set) { return set.file->directory; },
            "The directory, absolute.")
        .def_property_readonly(
            "index_file", [](const ResultSet& set) { return set.file->indexPath; },
            "The binary index file (*.bin.idx), absolute.")
        .def_property_readonly(
            "pairs", [](const ResultSet& set) { return set.pairs; },
            "The transmitter/receiver set pairs of the index with path results, in index "
            "order, as rayfold.Pair objects.")
        .def_property_readonly("origin", &originOf,
                               "Centre of the local frame: latitude_deg, longitude_deg "
                               "(degrees, WGS 84) and height_m (m).")
        .def_property_readonly("location_sets", &locationSetsOf,
                               "The index's location files: file (name in the directory), "
                               "tx_set, rx_set, location_set (ids) and type ('s' stationary, "
                               "'t' time series).")
        .def(
            "pair",
            [](const ResultSet& set, int32_t tx, int32_t rx) {
                // A linear search in index order. Several point-to-set readers can share both set
                // ids and differ in their single point; the first one wins here and the others are
                // reached through pairs.
                for (const auto& pair : set.pairs) {
                    if (pair->txSet() == tx && pair->rxSet() == rx) {
                        return pair;
                    }
                }
                throw py::key_error("no pair of transmitter set " + std::to_string(tx) +
                                    " and receiver set " + std::to_string(rx));
            },
            py::arg("tx_set"), py::arg("rx_set"),
            "The first pair of the transmitter and receiver set ids; KeyError when none.");
    // Bound without a call guard for the lock, because open() needs it back for its reports and
    // releases it itself around the reading.
    module.def("open", &open, py::arg("directory"), R"(Opens a results directory.

Reads the directory's single binary index file (*.bin.idx) and builds a reader for each of its
pairs, with the interpreter lock released. Raises MissingFileError, UnreadableFileError or
DamagedFileError (with .file and .reason) when the directory, its index or a file a pair needs
cannot be used. The readers' messages go to rayfold's diagnostics (see set_diagnostics).)");
}

}  // namespace rayfold::python
