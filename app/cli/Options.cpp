/*
 * Turns the argument list into a CommandLine, or into one usage message, and builds the help text
 * from the same option table. parseCommandLine settles syntax errors, help and version, then
 * leaves the rest to runRequest. That calls a checker for each group of options; a checker returns
 * false with its message in why, and the first failure becomes the result. The order matters in
 * one place: formatOption has to set run.format before gridOptions reads it.
 */
#include "app/cli/Options.h"

#include <QCommandLineParser>

#include "app/output/ChannelGrid.h"
#include "app/run/OutputFolders.h"
#include "app/run/WorkPlan.h"

namespace rayfold {

namespace {

// One row of the option table. A short name comes first where there is one, since optionLabel sets
// the indent by the first name.
struct OptionText {
    QStringList names;
    QString valueName;  // empty: a flag
    const char* help;
};

// One table for the parser and the help text, so that neither can list an option the other lacks.
const OptionText kOptions[] = {
    {{"h", "help"}, {}, "Show this help and exit."},
    {{"version"}, {}, "Show the version line and exit."},
    {{"q", "quiet"},
     {},
     "Standard output carries only warnings and errors, each under the directory and path "
     "results file lines it belongs to. Default: every line."},
    {{"progress"},
     {},
     "Show a one-line progress display on standard error. Default: shown only when standard "
     "error is a terminal."},
    {{"no-progress"}, {}, "Never show the progress display."},
    {{"summary"},
     "FILE",
     "Write a JSON summary of the run (schema rayfold-summary/1) to FILE, also when the run "
     "fails. Default: no summary."},
    {{"format"},
     "FORMAT",
     "The form of the paths: csv, one CSV file per receiver point, transmitter element, "
     "receiver element and instance; hdf5, one file paths.h5 per results directory (schema "
     "rayfold-paths/1), each pair once; stats, one file stats.csv per results directory, a row "
     "of channel statistics per combination of every pair; channels, one file channels.h5 per "
     "results directory, the frequency responses over the subcarriers of --subcarriers and "
     "--spacing. Default: csv."},
    {{"subcarriers"},
     "N",
     "With --format channels (which needs it): N subcarriers (1 to 65536), at offsets "
     "(k - floor(N/2)) x spacing from the carrier."},
    {{"spacing"},
     "HZ",
     "With --format channels (which needs it): the subcarrier spacing in Hz (above 0)."},
    {{"o", "output"},
     "DIR",
     "Write the files of each results directory to DIR/NAME, NAME being the directory's own "
     "folder name (created when missing); the results directories are only read. Default: "
     "into each results directory."},
    {{"j", "jobs"},
     "N",
     "Export on N workers at once (1 to 1024); standard output, the files and the exit status "
     "are those of one worker. Default: the number of cores the process may run on."},
    {{"shard"},
     "K/N",
     "Export only the K-th of N disjoint parts of the work (1 <= K <= N), split by pair and "
     "receiver points the same way on every machine, so that N runs together write the files "
     "of one full run. Default: all of it."},
};

// Help texts start at column 24 and lines end by column 79, which leaves 55 characters beside a
// label.
constexpr size_t kHelpColumn = 24;
constexpr size_t kWidth = 79;

const char kAbout[] =
    "rayfold exports the propagation paths held in the binary results of a ray-tracing radio "
    "propagation simulator. For each results directory it reads the binary index file "
    "(*.bin.idx) and the result files it lists, plain or gzip-compressed, and writes for every "
    "transmitter/receiver pair one CSV file per receiver point, transmitter element, receiver "
    "element and instance that has paths: the complex impulse response and the angles of "
    "arrival and departure of each path.";

// Broken by hand and added as it stands: wrapped() takes a line feed for an ordinary character and
// would count columns straight across it.
const char kExitStatuses[] =
    "Exit status:\n"
    "  0  every directory was loaded and exported (also after --help and --version)\n"
    "  1  something could not be read or written\n"
    "  2  usage error; nothing was read or written\n";

// Fills lines word by word up to width, which includes the indent. Lines after the first get the
// indent here; the caller has already brought the first one to that column. A word too long for a
// line is not split but stands alone and runs over.
std::string wrapped(const std::string& text, size_t indent, size_t width) {
    std::string out;
    size_t column = indent;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        end = end == std::string::npos ? text.size() : end;
        const size_t length = end - start;
        // The 1 is the blank before the word. With width 79 and column 70, a word of 8 ends at 79
        // and stays, while one of 9 would reach 80 and moves down. The first word of a line has no
        // blank before it and is not moved.
        if (column > indent && column + 1 + length > width) {
            out += '\n';
            out.append(indent, ' ');
            column = indent;
        } else if (column > indent) {
            out += ' ';
            ++column;
        }
        out.append(text, start, length);
        column += length;
        start = end + 1;
    }
    return out;
}

// "  -o, --output DIR"; a long name alone is set in line with the long names after a short one.
std::string optionLabel(const OptionText& option) {
    // Six blanks are as wide as "  -o, ", the part before a long name that follows a short one.
    std::string label = option.names.front().size() > 1 ? "      " : "  ";
    for (const QString& name : option.names) {
        label += name == option.names.front() ? "" : ", ";
        label += name.size() == 1 ? "-" : "--";
        label += name.toStdString();
    }
    if (!option.valueName.isEmpty()) {
        label += ' ';
        label += option.valueName.toStdString();
    }
    return label;
}

QCommandLineOption parserOption(const OptionText& option) {
    QCommandLineOption made(option.names, QString::fromLatin1(option.help));
    // Without a value name Qt treats the option as a flag and takes no argument for it.
    if (!option.valueName.isEmpty()) {
        made.setValueName(option.valueName);
    }
    return made;
}

// Starts from a fresh CommandLine, so that nothing runRequest had already filled in goes out with
// the error.
CommandLine usageError(std::string why) {
    CommandLine line;
    line.action = CommandLine::Action::UsageError;
    line.error = std::move(why);
    return line;
}

// The value of an option given at most once, with a non-empty argument.
bool singleValue(const QCommandLineParser& parser, const QString& name, QString& value,
                 std::string& why) {
    // Qt gathers the values given under all names of an option, so "-j 2 --jobs 3" counts as two.
    const QStringList values = parser.values(name);
    // The message is begun before the outcome is known, and its beginning stays in why on success,
    // so why means something only after false.
    why = "option '--";
    why += name.toStdString();
    if (values.size() > 1) {
        why += "' given more than once";
        return false;
    }
    value = values.isEmpty() ? QString() : values.front();
    // An argument that is given but empty, as in "--output=", is refused here. After success an
    // empty value therefore means that the option was not given, which the callers rely on.
    if (!values.isEmpty() && value.isEmpty()) {
        why += "' needs a non-empty ";
        why += name == QLatin1String("summary")  ? "file name"
               : name == QLatin1String("output") ? "directory name"
                                                 : "value";
        return false;
    }
    return true;
}

// The limit is also spelled out in the message below and in the help text of --jobs; the three
// have to change together.
constexpr unsigned kMaxJobs = 1024;

// -j and --shard.
bool workOptions(const QCommandLineParser& parser, RunOptions& run, std::string& why) {
    QString jobs;
    QString shard;
    if (!singleValue(parser, QStringLiteral("jobs"), jobs, why) ||
        !singleValue(parser, QStringLiteral("shard"), shard, why)) {
        return false;
    }
    // An option left out keeps what RunOptions starts with; the same goes for the shard below.
    if (!jobs.isEmpty()) {
        bool number = false;
        const unsigned value = jobs.toUInt(&number);
        // toUInt clears number for text, negative values and overflow, so "x", "-1", "0" and
        // "1025" all fail here, while "1" and "1024" pass.
        if (!number || value < 1 || value > kMaxJobs) {
            why = "option '--jobs' needs a number of workers from 1 to 1024, not '" +
                  jobs.toLocal8Bit().toStdString() + "'";
            return false;
        }
        run.jobs = value;
    }
    if (!shard.isEmpty()) {
        const std::optional<ShardPart> part = parseShard(shard.toLocal8Bit().toStdString(), why);
        if (!part) {
            return false;
        }
        run.shardIndex = part->index;
        run.shardCount = part->count;
    }
    return true;
}

// Neither "csv" nor a missing option sets anything, so both rest on the format RunOptions starts
// with. Names are compared exactly: "HDF5" is refused.
bool formatOption(const QCommandLineParser& parser, RunOptions& run, std::string& why) {
    QString format;
    if (!singleValue(parser, QStringLiteral("format"), format, why)) {
        return false;
    }
    if (format == QLatin1String("hdf5")) {
        run.format = OutputFormat::Hdf5;
    } else if (format == QLatin1String("stats")) {
        run.format = OutputFormat::Stats;
    } else if (format == QLatin1String("channels")) {
        run.format = OutputFormat::Channels;
    } else if (!format.isEmpty() && format != QLatin1String("csv")) {
        why = "option '--format' takes csv, hdf5, stats or channels, not '" +
              format.toLocal8Bit().toStdString() + "'";
        return false;
    }
    return true;
}

// --subcarriers and --spacing: given together, and only with --format channels.
bool gridOptions(const QCommandLineParser& parser, RunOptions& run, std::string& why) {
    QString count;
    QString spacing;
    if (!singleValue(parser, QStringLiteral("subcarriers"), count, why) ||
        !singleValue(parser, QStringLiteral("spacing"), spacing, why)) {
        return false;
    }
    const bool channels = run.format == OutputFormat::Channels;
    // A grid option without the channels format is an error rather than ignored. When both are
    // given, the message names --subcarriers.
    if (!channels && (!count.isEmpty() || !spacing.isEmpty())) {
        why = std::string("option '--") + (count.isEmpty() ? "spacing" : "subcarriers") +
              "' needs '--format channels'";
        return false;
    }
    if (!channels) {
        return true;
    }
    // The grid has no default: with the channels format, leaving out either option is an error.
    if (count.isEmpty() || spacing.isEmpty()) {
        why = "option '--format channels' needs '--subcarriers' and '--spacing'";
        return false;
    }
    bool number = false;
    // Read as 64 bits and narrowed only after the range check, so that a count such as 4294967297
    // is not first cut down to 1.
    const qlonglong subcarriers = count.toLongLong(&number);
    if (!number || !validSubcarrierCount(subcarriers)) {
        why = "option '--subcarriers' needs a number of subcarriers from 1 to 65536, not '" +
              count.toLocal8Bit().toStdString() + "'";
        return false;
    }
    const double hertz = spacing.toDouble(&number);
    if (!number || !validSubcarrierSpacing(hertz)) {
        why = "option '--spacing' needs a finite subcarrier spacing in Hz above 0, not '" +
              spacing.toLocal8Bit().toStdString() + "'";
        return false;
    }
    // Set only once both values have passed, so a failed check leaves no half-filled grid.
    run.channelGrid = {static_cast<uint32_t>(subcarriers), hertz};
    return true;
}

// Checks everything but help and version. Options come before directories, so a bad option is
// reported even when no directory was given.
CommandLine runRequest(const QCommandLineParser& parser) {
    CommandLine line;
    line.action = CommandLine::Action::Run;
    line.quiet = parser.isSet(QStringLiteral("quiet"));
    const bool on = parser.isSet(QStringLiteral("progress"));
    const bool off = parser.isSet(QStringLiteral("no-progress"));
    // Refused in either order, instead of letting the later option win.
    if (on && off) {
        return usageError("options '--progress' and '--no-progress' exclude each other");
    }
    line.progress = on ? ProgressMode::On : off ? ProgressMode::Off : ProgressMode::Auto;
    QString output;
    std::string why;
    if (!singleValue(parser, QStringLiteral("summary"), line.summaryPath, why) ||
        !singleValue(parser, QStringLiteral("output"), output, why)) {
        return usageError(why);
    }
    line.run.outputDirectory = output.toLocal8Bit().toStdString();
    if (!workOptions(parser, line.run, why)) {
        return usageError(why);
    }
    // The format goes first, because gridOptions decides by run.format whether its options are
    // required or forbidden.
    if (!formatOption(parser, line.run, why) || !gridOptions(parser, line.run, why)) {
        return usageError(why);
    }
    for (const QString& directory : parser.positionalArguments()) {
        line.directories.push_back(directory.toLocal8Bit().toStdString());
    }
    if (line.directories.empty()) {
        return usageError("no results directory given");
    }
    // Folders under the output directory are named after the results directories, so two of these
    // can clash there. Without --output the files go into the results directories themselves and
    // there is nothing to compare.
    if (!output.isEmpty()) {
        if (const auto clash = outputFolderClash(line.directories)) {
            return usageError(*clash);
        }
    }
    return line;
}

}  // namespace

// The first argument is the program's own name. With nothing after it the result is a CommandLine
// as constructed, whereas options without a directory reach runRequest and end as a usage error.
CommandLine parseCommandLine(const QStringList& arguments) {
    if (arguments.size() <= 1) {
        return CommandLine{};
    }
    QCommandLineParser parser;
    // Letters after a single dash are separate short options: "-qj4" means -q and -j 4, and a long
    // name needs two dashes.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    for (const OptionText& option : kOptions) {
        parser.addOption(parserOption(option));
    }
    // parse() reports a failure instead of ending the process. As it comes first, an unknown
    // option is an error even beside --help.
    if (!parser.parse(arguments)) {
        return usageError(parser.errorText().toLocal8Bit().toStdString());
    }
    CommandLine line;
    // Help wins over version, and both come before the values are checked, so "--help --jobs 0"
    // still shows the help.
    if (parser.isSet(QStringLiteral("help"))) {
        line.action = CommandLine::Action::Help;
        return line;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        line.action = CommandLine::Action::Version;
        return line;
    }
    return runRequest(parser);
}

// Lays out the usage line, the description, the option table and the exit statuses, in that order.
std::string helpText() {
    std::string text =
        "Usage: rayfold [options] [--] results_directory [results_directory] ...\n\n";
    text += wrapped(kAbout, 0, kWidth);
    text += "\n\nOptions:\n";
    const auto addOption = [&text](std::string label, const std::string& help) {
        // At least two blanks part a label from its help. "  -o, --output DIR" has 18 characters
        // and gets 6 more; a label longer than 22 has its help start on the next line.
        if (label.size() + 2 > kHelpColumn) {
            label += '\n';
            label.append(kHelpColumn, ' ');
        } else {
            label.append(kHelpColumn - label.size(), ' ');
        }
        text += label;
        text += wrapped(help, kHelpColumn, kWidth);
        text += '\n';
    };
    for (const OptionText& option : kOptions) {
        addOption(optionLabel(option), option.help);
    }
    // Added by hand, since Qt's parser handles "--" itself and it has no row in the table.
    addOption("  --",
              "End of the options: what follows are results directories, even when "
              "their names start with \"-\".");
    text += '\n';
    text += kExitStatuses;
    return text;
}

}  // namespace rayfold
