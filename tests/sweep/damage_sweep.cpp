// Damages every file of a results directory (cuts and single-byte flips), exports each damaged
// copy in a bounded child and checks the outcome against the clean export: no crash, hang,
// runaway output or memory, no sanitizer report; exit status 1 whenever a CSV file is missing;
// every CSV file written equal to the clean one except the fields a damaged stored value feeds.
//   damage_sweep [--sample DIR] [--seed N] [--cuts N] [--flips N] [--jobs N] [--file NAME]
//                [--seconds S] [--memory-mb M] [--report PATH]
// --cuts N: N seeded cut lengths per file instead of all; --flips N: the first N of the 256
// seeded flips per file. Exit status 0 when every case kept the rules, 1 otherwise.
#include <poll.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "sweep/DamageJudge.h"
#include "sweep/ExportChild.h"
#include "sweep/StoredValues.h"

namespace {

namespace fs = std::filesystem;
using namespace rayfold::sweep;

using Files = std::map<std::string, std::vector<uint8_t>>;

// A file of up to 4096 bytes is cut at each length from 0 to size - 1. A longer one gets those
// 4096 lengths plus 64 more, spread evenly over the rest.
constexpr size_t kCutEveryByteUpTo = 4096;
constexpr size_t kCutsOverTheRest = 64;
constexpr size_t kFlipsPerFile = 256;

// Defaults give the full sweep of the shipped sample. An empty onlyFile selects every file, and an
// empty report sends the failure lines to standard output.
struct Options {
    std::string sample = RAYFOLD_SOURCE_DIR "/examples/sample";
    uint64_t seed = 1;
    size_t cuts = 0;  // 0: every cut
    size_t flips = kFlipsPerFile;
    size_t jobs = 1;
    std::string onlyFile;
    std::string report;
    Limits limits;
};

// Reads flag and value pairs, so k moves by two. A value that std::stoul and its kin cannot parse
// throws, as an unknown flag does, and main turns either into exit status 1.
Options parseOptions(int argc, char* argv[]) {
    Options options;
    for (int k = 1; k + 1 < argc; k += 2) {
        const std::string flag = argv[k];
        const std::string value = argv[k + 1];
        if (flag == "--sample") {
            options.sample = value;
        } else if (flag == "--seed") {
            options.seed = std::stoull(value);
        } else if (flag == "--cuts") {
            options.cuts = std::stoul(value);
        } else if (flag == "--flips") {
            // Capped because --flips is meant to pick a prefix of the fixed 256 flips, not to
            // extend them.
            options.flips = std::min<size_t>(std::stoul(value), kFlipsPerFile);
        } else if (flag == "--jobs") {
            // At least one slot is needed: with none, Sweep::run would find nothing to wait for
            // and return 0 failures without running a case.
            options.jobs = std::max<size_t>(std::stoul(value), 1);
        } else if (flag == "--file") {
            options.onlyFile = value;
        } else if (flag == "--seconds") {
            options.limits.seconds = std::stoi(value);
        } else if (flag == "--memory-mb") {
            options.limits.memoryKiB = std::stol(value) * 1024;
        } else if (flag == "--report") {
            options.report = value;
        } else {
            throw std::invalid_argument("unknown option " + flag);
        }
    }
    return options;
}

// Binary mode keeps the bytes as stored. A file that cannot be opened reads as an empty string,
// not as an error.
std::string readText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Leaves out CSV files, so exports already lying in the sample directory are not copied into the
// case directories and mistaken for output of the child. The map sorts by name, which makes the
// order of cases independent of the directory's listing order.
Files readSample(const std::string& directory) {
    Files files;
    for (const auto& entry : fs::directory_iterator(directory)) {
        if (entry.is_regular_file() && entry.path().extension() != ".csv") {
            const std::string text = readText(entry.path());
            files[entry.path().filename().string()] = {text.begin(), text.end()};
        }
    }
    return files;
}

// Writes a fresh copy of the inputs, with one file damaged, or none when damage is null. Wiping
// the directory first matters because slots reuse theirs: a CSV file left by the previous case
// would otherwise be judged as this one's.
void layOut(const Files& files, const fs::path& directory, const Damage* damage) {
    fs::remove_all(directory);
    fs::create_directories(directory);
    for (const auto& [name, bytes] : files) {
        std::vector<uint8_t> copy = bytes;
        if (damage != nullptr && damage->file == name) {
            if (damage->kind == Damage::Cut) {
                // casesOf keeps length below the file size, so this always shortens the copy.
                copy.resize(damage->length);
            } else {
                copy[damage->offset] ^= damage->mask;
            }
        }
        // The temporary stream is closed at the end of this statement, so the bytes are flushed
        // before a child reads the file.
        std::ofstream(directory / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(copy.data()),
                   static_cast<std::streamsize>(copy.size()));
    }
}

// CSV files of the directory; every other entry that is not an input file goes to `others`.
std::map<std::string, std::string> csvFilesIn(const fs::path& directory, const Files& inputs,
                                              std::vector<std::string>& others) {
    std::map<std::string, std::string> csv;
    for (const auto& entry : fs::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && entry.path().extension() == ".csv") {
            csv[name] = readText(entry.path());
        } else if (inputs.count(name) == 0) {
            // Catches leftovers such as temporary files, and also a directory whose name ends in
            // .csv. Input files are expected here and are passed over.
            others.push_back(name);
        }
    }
    return csv;
}

// For each path file, the CSV files the clean run wrote while processing it.
std::map<std::string, std::vector<std::string>> csvBySection(const std::string& output) {
    // Depends on the exact progress lines the exporter prints, including their leading spaces; a
    // changed wording there leaves this map empty.
    std::map<std::string, std::vector<std::string>> sections;
    std::istringstream lines(output);
    std::string line;
    std::string current;
    const std::string processing = "  Processing binary paths file: ";
    const std::string writing = "    Writing CSV file: ";
    while (std::getline(lines, line)) {
        if (line.rfind(processing, 0) == 0) {
            current = line.substr(processing.size());
            // Creates the entry even if no CSV line follows, so a path file that exported nothing
            // is still listed, with an empty vector.
            sections[current];
        } else if (line.rfind(writing, 0) == 0 && !current.empty()) {
            // Keeps the last path component, so ".../clean/cir.a.csv" becomes "cir.a.csv", the
            // form of the keys that csvFilesIn returns. Lines before the first path file are
            // ignored because they belong to no section.
            sections[current].push_back(fs::path(line.substr(writing.size())).filename().string());
        }
    }
    return sections;
}

// Gives each file its own random sequence under one seed. std::hash may differ between standard
// libraries; this value depends on the name's bytes alone, and the unsigned multiplication wraps
// by definition.
uint64_t nameHash(const std::string& name) {
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : name) {
        hash = (hash ^ c) * 1099511628211ull;
    }
    return hash;
}

// Lists the cuts first, then the flips. A 100-byte file with default options yields 100 cuts and
// 256 flips; an empty file yields no case at all.
std::vector<Damage> casesOf(const std::string& name, size_t size, const Options& options) {
    std::vector<Damage> cases;
    std::vector<size_t> lengths;
    for (size_t n = 0; n < std::min(size, kCutEveryByteUpTo); ++n) {
        lengths.push_back(n);
    }
    if (size > kCutEveryByteUpTo) {
        for (size_t k = 0; k < kCutsOverTheRest; ++k) {
            // For a 10496-byte file the rest is 6400 bytes, so the lengths run 4096, 4196, 4296
            // and so on up to 10396. As k stays below 64, the full size, which would be no damage,
            // is not reached.
            lengths.push_back(kCutEveryByteUpTo +
                              (size - kCutEveryByteUpTo) * k / kCutsOverTheRest);
        }
    }
    std::mt19937_64 random(options.seed ^ nameHash(name));
    // Shuffling before truncating picks the sample from the whole list. For a 5000-byte file and
    // --cuts 10, ten of 4160 lengths remain, then sorted so that the cases run from short to long.
    if (options.cuts != 0 && options.cuts < lengths.size()) {
        std::shuffle(lengths.begin(), lengths.end(), random);
        lengths.resize(options.cuts);
        std::sort(lengths.begin(), lengths.end());
    }
    for (size_t length : lengths) {
        cases.push_back({name, Damage::Cut, length, 0, 0});
    }
    // A generator separate from the one that shuffles the cuts, so changing --cuts leaves the
    // flips as they were. Each flip takes two draws, offset then mask, which is why a smaller
    // --flips gives a prefix of the same list.
    std::mt19937_64 flips(options.seed ^ nameHash(name) ^ 0x5bd1e995u);
    for (size_t k = 0; size > 0 && k < options.flips; ++k) {
        const size_t offset = flips() % size;
        // The mask lies in 1..255. Zero is excluded because XOR with it would leave the file
        // undamaged.
        const auto mask = static_cast<uint8_t>(1 + flips() % 255);
        cases.push_back({name, Damage::Flip, 0, offset, mask});
    }
    return cases;
}

// A scratch directory on tmpfs, removed with its contents.
struct Scratch {
    fs::path path;
    Scratch() {
        std::string pattern = (fs::is_directory("/dev/shm") ? std::string("/dev/shm")
                                                            : fs::temp_directory_path().string()) +
                              "/rayfold-sweep-XXXXXX";
        // mkdtemp replaces the six X characters in place, so pattern holds the real directory name
        // afterwards.
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a scratch directory");
        }
        path = pattern;
    }
    ~Scratch() {
        // The overload with an error code does not report a failed removal by throwing, which from
        // a destructor would end the program.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// The first error line of an output, for the report.
std::string firstErrorLine(const std::string& output) {
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("Error") != std::string::npos || line.find("ERROR") != std::string::npos ||
            line.find("runtime error") != std::string::npos) {
            // The line contains a matched word, so a non-space character exists and the position
            // passed to substr is valid.
            return line.substr(line.find_first_not_of(' '));
        }
    }
    return "no error line";
}

// One place for a running export. A null child marks the slot as idle; the damage stays with the
// slot because finish needs it once the child has ended.
struct Slot {
    fs::path directory;
    std::unique_ptr<ExportChild> child;
    Damage damage;
};

class Sweep {
  public:
    Sweep(const Options& options, const Files& files, const DamageJudge& judge,
          const fs::path& scratch)
        : options_(options), files_(files), judge_(judge) {
        for (size_t k = 0; k < options.jobs; ++k) {
            slots_.push_back({scratch / ("case" + std::to_string(k)), nullptr, {}});
        }
    }

    // Runs up to one child per slot in a single thread and returns the number of failed cases.
    // Each round fills idle slots, waits for output, then advances every child. Failure lines
    // therefore appear in the order in which children end, which with several jobs may differ from
    // the order of cases.
    size_t run(const std::vector<Damage>& cases, std::ostream& report) {
        size_t next = 0;
        size_t failed = 0;
        while (true) {
            for (Slot& slot : slots_) {
                if (!slot.child && next < cases.size()) {
                    slot.damage = cases[next++];
                    layOut(files_, slot.directory, &slot.damage);
                    slot.child =
                        std::make_unique<ExportChild>(slot.directory.string(), options_.limits);
                }
            }
            std::vector<pollfd> waiting;
            for (Slot& slot : slots_) {
                if (slot.child) {
                    waiting.push_back({slot.child->descriptor(), POLLIN, 0});
                }
            }
            // Idle slots were refilled just above, so nothing to wait for means that all cases
            // were started and all children have finished.
            if (waiting.empty()) {
                return failed;
            }
            ::poll(waiting.data(), waiting.size(), 200);
            // The wait above is limited to 200 ms so that this loop also comes round, and
            // deadlines are checked, while every child is silent.
            for (Slot& slot : slots_) {
                if (slot.child && !step(slot)) {
                    failed += finish(slot, report) ? 0 : 1;
                }
            }
        }
    }

  private:
    // False once the slot's child has ended.
    static bool step(Slot& slot) {
        pollfd entry{slot.child->descriptor(), POLLIN, 0};
        ::poll(&entry, 1, 0);
        // Checked before reading, so a child that keeps printing cannot outrun its deadline.
        if (slot.child->enforceDeadline()) {
            return false;
        }
        // Reads just when poll reports an event, so one silent child does not hold up the others.
        // A hang-up sets revents too, although POLLIN alone was requested, so a closed pipe also
        // leads to readSome.
        return entry.revents == 0 || slot.child->readSome();
    }

    // Collects the outcome, frees the slot and judges what the child left behind. The directory
    // must be read here, before run lays out the next case in it. Returns true when the judge
    // found no problem.
    bool finish(Slot& slot, std::ostream& report) {
        const ExportOutcome outcome = slot.child->finish();
        slot.child.reset();
        std::vector<std::string> others;
        const auto csv = csvFilesIn(slot.directory, files_, others);
        const auto problems = judge_.judge(slot.damage, outcome, csv, others);
        if (problems.empty()) {
            return true;
        }
        const auto& bytes = files_.at(slot.damage.file);
        const uint8_t original =
            slot.damage.kind == Damage::Flip ? bytes[slot.damage.offset] : uint8_t{0};
        report << "FAIL " << slot.damage.describe(bytes.size(), original) << ": exit "
               << outcome.status << "; ";
        // Prints three problems at most and counts the others: five problems end in "; and 2
        // more".
        for (size_t k = 0; k < problems.size() && k < 3; ++k) {
            report << (k ? "; " : "") << problems[k];
        }
        if (problems.size() > 3) {
            report << "; and " << problems.size() - 3 << " more";
        }
        report << " | " << firstErrorLine(outcome.output) << '\n';
        return false;
    }

    // The sweep refers to these objects without owning them, so they must outlive it, as the
    // locals in main do.
    const Options& options_;
    const Files& files_;
    const DamageJudge& judge_;
    std::vector<Slot> slots_;
};

}  // namespace

int main(int argc, char* argv[]) {
    try {
        const Options options = parseOptions(argc, argv);
        const Files files = readSample(options.sample);
        const Scratch scratch;
        layOut(files, scratch.path / "clean", nullptr);
        const ExportOutcome clean = runExport((scratch.path / "clean").string(), options.limits);
        std::vector<std::string> others;
        const auto cleanCsv = csvFilesIn(scratch.path / "clean", files, others);
        // The clean run is the yardstick for every case. If it failed, wrote no CSV file or left
        // something else behind, there is nothing sound to compare with, so the sweep stops.
        if (clean.status != 0 || cleanCsv.empty() || !others.empty()) {
            std::cerr << "damage_sweep: the clean export failed (exit " << clean.status << ")\n"
                      << clean.output;
            return 1;
        }
        const StoredValues values(files, csvBySection(clean.output), cleanCsv);
        std::vector<std::string> inputNames;
        std::vector<Damage> cases;
        for (const auto& [name, bytes] : files) {
            // The judge gets every input name even under --file, because each case directory holds
            // all the files, not just the damaged one.
            inputNames.push_back(name);
            if (options.onlyFile.empty() || options.onlyFile == name) {
                const auto more = casesOf(name, bytes.size(), options);
                cases.insert(cases.end(), more.begin(), more.end());
            }
        }
        const DamageJudge judge(cleanCsv, values, inputNames, options.limits);
        std::ofstream reportFile;
        if (!options.report.empty()) {
            reportFile.open(options.report);
        }
        std::ostream& report = options.report.empty() ? std::cout : reportFile;
        const double started = monotonicSeconds();
        const size_t failed = Sweep(options, files, judge, scratch.path).run(cases, report);
        std::cout << "damage_sweep: " << cases.size() << " damaged copies of " << files.size()
                  << " files (" << values.valueBytes() << " bytes of stored values), " << failed
                  << " failed, " << static_cast<int>(monotonicSeconds() - started) << " s\n";
        return failed == 0 ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << "damage_sweep: " << error.what() << '\n';
        return 1;
    }
}
