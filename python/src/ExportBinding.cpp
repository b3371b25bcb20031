// rayfold.export: the command line's export as a call, its summary document as a dict.
#include <string>
#include <string_view>
#include <vector>

#include <QJsonDocument>

#include "Bindings.h"
#include "app/cli/Summary.h"
#include "app/run/Run.h"

namespace py = pybind11;

namespace rayfold::python {

namespace {

// The run's lines to sys.stdout and its reasons to sys.stderr, as the command line shows them.
// The run goes on without the GIL; each message takes it for its write.
class PythonMessages : public RunMessages {
  public:
    void line(MessageKind, std::string_view text) override { write("stdout", std::string(text)); }
    void reason(std::string_view path, std::string_view why) override {
        write("stderr", "rayfold: " + std::string(path) + ": " + std::string(why));
    }

  private:
    static void write(const char* stream, const std::string& text) {
        py::gil_scoped_acquire gil;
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
    if (py::isinstance<py::str>(directories) || py::isinstance<py::bytes>(directories) ||
        py::hasattr(directories, "__fspath__")) {
        return {localPath(directories)};
    }
    std::vector<std::string> list;
    for (const py::handle directory : directories) {
        list.push_back(localPath(directory));
    }
    return list;
}

OutputFormat formatOf(const std::string& format) {
    if (format == "hdf5") {
        return OutputFormat::Hdf5;
    }
    if (format != "csv") {
        throw py::value_error("format is 'csv' or 'hdf5'");
    }
    return OutputFormat::Csv;
}

void checkSupported(const py::object& jobs) {
    if (!jobs.is_none() && jobs.cast<int64_t>() != 1) {
        throw py::value_error("jobs: this build exports one pair at a time; use None or 1");
    }
}

py::object exportDirectories(const py::object& directories, const std::string& format,
                             const py::object& jobs, const py::object& output, bool quiet) {
    checkSupported(jobs);
    const std::vector<std::string> list = directoriesOf(directories);
    RunOptions options;
    options.format = formatOf(format);
    if (!output.is_none()) {
        options.outputDirectory = localPath(output);
    }
    PythonMessages shown;
    RunReport report;
    {
        py::gil_scoped_release release;
        report = run(options, list, quiet ? silentMessages() : shown);
    }
    const QByteArray json =
        QJsonDocument(summaryDocument(options, report, report.exitStatus())).toJson();
    return py::module_::import("json").attr("loads")(py::bytes(json.constData(), json.size()));
}

}  // namespace

void bindExport(py::module_& module) {
    module.def("export", &exportDirectories, py::arg("directories"), py::arg("format") = "csv",
               py::arg("jobs") = py::none(), py::arg("output") = py::none(),
               py::arg("quiet") = true, R"(Exports results directories as the command line does.

directories: one directory or a list of them; format: "csv" for the CSV files, "hdf5" for one
paths.h5 per directory; output: None writes each directory's files into
it, a folder writes them to output/NAME; quiet=False prints the command line's lines on
sys.stdout and its reasons on sys.stderr. Runs with the interpreter lock released. Returns the
summary document the command line's --summary writes, as a dict: schema, version, output,
stoppedEarly, directories (per directory: path, output, loaded, exported, pairs,
receiverPoints, filesWritten, combinationsSkipped, warnings, bytesWritten, seconds and errors,
each a file and a reason), totals and exitStatus (0 when every directory exported).)");
}

}  // namespace rayfold::python
