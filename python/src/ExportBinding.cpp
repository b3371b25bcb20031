// rayfold.export: the command line's export as a call, its summary document as a dict.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QJsonDocument>

#include "Bindings.h"
#include "app/cli/Summary.h"
#include "app/output/ChannelGrid.h"
#include "app/run/Run.h"

namespace py = pybind11;

namespace rayfold::python {

namespace {

// The run's lines to sys.stdout and its reasons to sys.stderr, as the command line shows them.
// The run goes on without the GIL; each message takes it for its write.
class PythonMessages : public RunMessages {
  public:
    // Both kinds of message end in write, which adds the newline; the message kind makes no
    // difference here.
    void line(MessageKind, std::string_view text) override { write("stdout", std::string(text)); }
    void reason(std::string_view path, std::string_view why) override {
        write("stderr", "rayfold: " + std::string(path) + ": " + std::string(why));
    }

  private:
    static void write(const char* stream, const std::string& text) {
        // Declared first so that it is destroyed last: the Python objects below must drop their
        // references while the lock is still held.
        py::gil_scoped_acquire gil;
        // Goes through bytes and os.fsdecode because the text may hold a path in the local
        // encoding, which need not be valid UTF-8. The stream is looked up in sys at each write,
        // so a caller's redirection of sys.stdout or sys.stderr is followed.
        const py::object bytes = py::bytes(text + "\n");
        const py::object decoded = py::module_::import("os").attr("fsdecode")(bytes);
        py::module_::import("sys").attr(stream).attr("write")(decoded);
    }
};

// A path as the run takes it: local 8-bit bytes, as os.fsencode gives them.
std::string localPath(const py::handle path) {
    return py::module_::import("os").attr("fsencode")(path).cast<std::string>();
}

std::vector<std::string> directoriesOf(const py::object& directories) {
    // A single path must be caught before the loop, because text and bytes are iterable too: "abc"
    // would otherwise be read as the three directories a, b and c. Path objects are recognised by
    // their __fspath__ method.
    if (py::isinstance<py::str>(directories) || py::isinstance<py::bytes>(directories) ||
        py::hasattr(directories, "__fspath__")) {
        return {localPath(directories)};
    }
    std::vector<std::string> list;
    // Takes lists, tuples and other iterables alike; an empty one gives an empty list.
    for (const py::handle directory : directories) {
        list.push_back(localPath(directory));
    }
    return list;
}

OutputFormat formatOf(const std::string& format) {
    if (format == "hdf5") {
        return OutputFormat::Hdf5;
    }
    if (format == "stats") {
        return OutputFormat::Stats;
    }
    if (format == "channels") {
        return OutputFormat::Channels;
    }
    if (format != "csv") {
        throw py::value_error("format is 'csv', 'hdf5', 'stats' or 'channels'");
    }
    return OutputFormat::Csv;
}

// A whole number (a numpy integer too); one too large for 64 bits is out of range all the same.
int64_t subcarrierCountOf(const py::object& subcarriers) {
    // bool is a subclass of int in Python, so True would pass as 1 without the first test. The
    // index test refuses floats, so 2.5 is an error and is not cut to 2.
    if (PyBool_Check(subcarriers.ptr()) || !PyIndex_Check(subcarriers.ptr())) {
        throw py::type_error("subcarriers is a whole number");
    }
    try {
        return subcarriers.cast<int64_t>();
    } catch (const py::cast_error&) {
        // Stands for a number that does not fit in 64 bits, so that applyGrid reports it with the
        // same range error as other bad counts.
        return -1;
    }
}

// A real number of Hz: a Python or numpy float or integer, never a text.
double spacingOf(const py::object& spacing) {
    // Text fails the number test, so "15000" is refused and not parsed. A complex number passes it
    // but fails the cast below, which ends in the same type error.
    if (PyBool_Check(spacing.ptr()) || !PyNumber_Check(spacing.ptr())) {
        throw py::type_error("spacing is a number of Hz");
    }
    try {
        return spacing.cast<double>();
    } catch (const py::cast_error&) {
        throw py::type_error("spacing is a number of Hz");
    }
}

// subcarriers and spacing: both, and only, with format="channels".
void applyGrid(const py::object& subcarriers, const py::object& spacing, RunOptions& options) {
    // Reads options.format, so the format must be set before this is called.
    const bool channels = options.format == OutputFormat::Channels;
    if (!channels && (!subcarriers.is_none() || !spacing.is_none())) {
        throw py::value_error("subcarriers and spacing are for format='channels' only");
    }
    if (!channels) {
        return;
    }
    if (subcarriers.is_none() || spacing.is_none()) {
        throw py::value_error("format='channels' needs subcarriers and spacing");
    }
    const int64_t count = subcarrierCountOf(subcarriers);
    if (!validSubcarrierCount(count)) {
        throw py::value_error("subcarriers is a whole number from 1 to 65536");
    }
    const double hertz = spacingOf(spacing);
    if (!validSubcarrierSpacing(hertz)) {
        throw py::value_error("spacing is a finite subcarrier spacing in Hz above 0");
    }
    // The narrowing cast keeps the value, because the range check has already run on the 64-bit
    // count.
    options.channelGrid = {static_cast<uint32_t>(count), hertz};
}

// None: as many workers as the cores the process may run on.
unsigned jobsOf(const py::object& jobs) {
    if (jobs.is_none()) {
        // 0 can only mean None here, since an explicit count below 1 is refused below.
        return 0;
    }
    const int64_t count = jobs.cast<int64_t>();
    if (count < 1 || count > 4096) {
        throw py::value_error("jobs is None or a whole number from 1 to 4096");
    }
    return static_cast<unsigned>(count);
}

// None: all of the work; (k, n): the k-th of n disjoint parts, counted from 1.
void applyShard(const py::object& shard, RunOptions& options) {
    if (shard.is_none()) {
        return;
    }
    const auto [index, count] = shard.cast<std::pair<int64_t, int64_t>>();
    // With n capped at 1000000 and k at most n, both fit the 32-bit fields they are cast to. For
    // example (3, 3) passes as the last part of three, while (0, 3) and (4, 3) are refused.
    if (count < 1 || count > 1000000 || index < 1 || index > count) {
        throw py::value_error("shard is None or (k, n) with 1 <= k <= n");
    }
    options.shardIndex = static_cast<uint32_t>(index);
    options.shardCount = static_cast<uint32_t>(count);
}

// Converts every Python argument to plain C++ values first, because no Python object may be
// touched while the run works without the interpreter lock. A bad argument therefore raises before
// the run starts.
py::object exportDirectories(const py::object& directories, const std::string& format,
                             const py::object& jobs, const py::object& output, bool quiet,
                             const py::object& shard, const py::object& subcarriers,
                             const py::object& spacing) {
    const std::vector<std::string> list = directoriesOf(directories);
    RunOptions options;
    // Set before applyGrid, which checks subcarriers and spacing against it.
    options.format = formatOf(format);
    options.jobs = jobsOf(jobs);
    applyShard(shard, options);
    applyGrid(subcarriers, spacing, options);
    if (!output.is_none()) {
        options.outputDirectory = localPath(output);
    }
    PythonMessages shown;
    RunReport report;
    {
        // The inner scope ends the release, so the lock is held again before the summary is built
        // as Python objects, and also when run throws and pybind11 has to translate the exception.
        py::gil_scoped_release release;
        report = run(options, list, quiet ? silentMessages() : shown);
    }
    // The summary goes through JSON text and Python's own json module, which builds the nested
    // dicts and lists without a converter for Qt's types.
    const QByteArray json =
        QJsonDocument(summaryDocument(options, report, report.exitStatus())).toJson();
    return py::module_::import("json").attr("loads")(py::bytes(json.constData(), json.size()));
}

}  // namespace

// The py::arg entries name exportDirectories' parameters by position, so both lists must keep the
// same order.
void bindExport(py::module_& module) {
    module.def("export", &exportDirectories, py::arg("directories"), py::arg("format") = "csv",
               py::arg("jobs") = py::none(), py::arg("output") = py::none(),
               py::arg("quiet") = true, py::arg("shard") = py::none(),
               py::arg("subcarriers") = py::none(), py::arg("spacing") = py::none(),
               R"(Exports results directories as the command line does.

directories: one directory or a list of them; format: "csv" for the CSV files, "hdf5" for one
paths.h5 per directory, "stats" for one stats.csv per directory (a row of channel statistics
per combination), "channels" for one channels.h5 per directory (the frequency responses over
subcarriers subcarriers, 1 to 65536, spaced spacing Hz apart, above 0; both needed with
"channels" and refused with any other format, as --subcarriers and --spacing are); jobs: workers at once (None: one per core the process may use; the
files, lines and summary are those of one worker); shard: None for all of the work, or (k, n)
for the k-th of n disjoint parts (as --shard k/n); output: None writes each directory's files into
it, a folder writes them to output/NAME; quiet=False prints the command line's lines on
sys.stdout and its reasons on sys.stderr. Runs with the interpreter lock released. Returns the
summary document the command line's --summary writes, as a dict: schema, version, output,
stoppedEarly, directories (per directory: path, output, loaded, exported, pairs,
receiverPoints, filesWritten, combinationsSkipped, warnings, bytesWritten, seconds and errors,
each a file and a reason), totals and exitStatus (0 when every directory exported).)");
}

}  // namespace rayfold::python
