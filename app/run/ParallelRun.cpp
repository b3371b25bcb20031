#include "app/run/ParallelRun.h"

#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <new>

#include "app/base/MessageLog.h"
#include "app/base/WorkerPool.h"
#include "app/export/DirectoryMessages.h"
#include "app/export/PairExport.h"
#include "app/export/PairsSeen.h"
#include "app/export/ReaderMessages.h"
#include "app/export/ResultSet.h"
#include "app/output/CsvOutput.h"
#include "app/run/DirectorySteps.h"
#include "app/run/WorkItem.h"
#include "app/run/WorkPlan.h"
#include <rayfold/binary/PathDataReader.h>

namespace rayfold {

namespace {

using tarvix::binary::PathDataReader;
using tarvix::binary::PathFileEntry;
using Clock = std::chrono::steady_clock;

// A range shorter than this is not worth a reader of its own.
constexpr uint32_t kMinimumRangePoints = 256;
// A pair in fewer path files than this is cut inside its files too, so that its CSV files are
// written on as many workers at once. A reader built for a range checks every gzip file of the
// pair whole, so gzip pairs are cut into fewer (measured: a pair in one gzip file exports in
// 0.8 of the time of one range, one in 8 such files in 1.06 when cut further).
constexpr size_t kRangesPerPair = 16;
constexpr size_t kRangesPerGzipPair = 8;

class ParallelRun {
  public:
    ParallelRun(RunReport& report, const RunOptions& options, RunMessages& messages,
                RunProgress& progress)
        : report_(report),
          options_(options),
          messages_(messages),
          progress_(progress),
          workers_(workersOf(options)),
          pool_(workers_) {}

    ~ParallelRun() {
        // Items still queued or running refer to what the slots hold.
        for (Slot& slot : slots_) {
            if (slot.item) {
                slot.item->finished.wait();
            }
        }
    }

    void run(const std::vector<std::string>& directories);

  private:
    struct Slot {
        std::shared_ptr<WorkItem> item;  // null: told by tell alone
        std::function<void()> tell;
    };
    // The state of a directory being planned and told.
    struct Directory {
        // Index into report_.directories. It differs from the position in this run when the report
        // already held directories.
        size_t ordinal = 0;
        Clock::time_point start;
        bool failed = false;  // a reader could not be built, or an item threw
        ResultSet set;
        std::shared_ptr<DirectoryJob> job;
        std::map<PairKey, std::vector<std::shared_ptr<WorkItem>>> kept;  // for later entries
    };

    void planDirectory(size_t ordinal, size_t count, const std::string& name);
    bool planEntry(const std::shared_ptr<Directory>& directory, size_t entryOrdinal,
                   std::map<PairKey, size_t>& pairOrdinals, std::map<PairKey, size_t>& entriesLeft);
    void addHeading(const std::shared_ptr<Directory>& directory, const PathFileEntry& entry);
    void planRepeatedEntry(const std::shared_ptr<Directory>& directory, const PathFileEntry& entry,
                           bool keep);
    void planFailedEntry(const std::shared_ptr<Directory>& directory,
                         const std::shared_ptr<WorkItem>& first, const std::string& kindFault);
    std::vector<std::shared_ptr<WorkItem>> planRanges(const std::shared_ptr<Directory>& directory,
                                                      const std::shared_ptr<WorkItem>& first);
    void planSequential(const std::shared_ptr<Directory>& directory);
    void planTail(const std::shared_ptr<Directory>& directory);
    void tellItem(Directory& directory, WorkItem& item);
    void showPair(const WorkItem& item);
    // Waits for the item to finish, showing its pair meanwhile.
    void waitFor(const WorkItem& item);
    DirectoryReport& reportOf(const Directory& directory) {
        return report_.directories[directory.ordinal];
    }

    void add(Slot slot);
    void addLog(std::shared_ptr<MessageLog> log);
    // Tells every slot whose work is done, in order; with wait, every slot.
    void tellReady(bool wait);

    RunReport& report_;
    const RunOptions& options_;
    RunMessages& messages_;
    RunProgress& progress_;
    unsigned workers_;
    uint64_t itemOrdinal_ = 0;               // over the whole run, for the shard rule
    std::shared_ptr<const PairWork> shown_;  // the pair progress_ was told of last
    std::deque<Slot> slots_;
    WorkerPool pool_;  // last: joined before the slots go
};

void ParallelRun::add(Slot slot) {
    slots_.push_back(std::move(slot));
    tellReady(false);
    // Held items (their lines, their readers' buffers) stay within a few per worker.
    while (slots_.size() > 4 * size_t{workers_} && slots_.front().item) {
        waitFor(*slots_.front().item);
        tellReady(false);
    }
}

void ParallelRun::addLog(std::shared_ptr<MessageLog> log) {
    add({nullptr, [this, log] { log->replayTo(messages_); }});
}

void ParallelRun::tellReady(bool wait) {
    while (!slots_.empty()) {
        Slot& front = slots_.front();
        if (front.item) {
            if (!wait && front.item->finished.wait_for(std::chrono::seconds(0)) !=
                             std::future_status::ready) {
                return;
            }
            waitFor(*front.item);
        }
        const std::function<void()> tell = std::move(front.tell);
        slots_.pop_front();
        tell();
    }
}

void ParallelRun::tellItem(Directory& directory, WorkItem& item) {
    DirectoryReport& report = reportOf(directory);
    showPair(item);
    item.log.replayTo(messages_);
    report.addPart(item.counts);
    if (!item.failure.empty()) {
        messages_.reason(directory.job->directory, item.failure);
        report.errors.push_back({directory.job->directory, item.failure});
        directory.failed = true;
    }
    directory.failed = directory.failed || !item.written;
    PairWork& pair = *item.pairWork;
    if (--pair.itemsLeft == 0) {
        // The points of a range that failed count all the same, so that the pair's total is
        // its ranges' however they went.
        for (uint64_t done = pair.progress.pointsDone(); done < pair.points; ++done) {
            progress_.pointDone();
        }
        progress_.pairPointsDone(pair.points);
    }
}

// The pair of the oldest item not yet told, with the points its workers have done so far.
void ParallelRun::showPair(const WorkItem& item) {
    if (shown_ != item.pairWork) {
        shown_ = item.pairWork;
        progress_.pairStarted(item.pairOrdinal, item.job->pairs.size(), shown_->points);
    }
    progress_.pairPointsDone(shown_->progress.pointsDone());
}

void ParallelRun::waitFor(const WorkItem& item) {
    while (item.finished.wait_for(kProgressTick) != std::future_status::ready) {
        showPair(item);
        progress_.tick();
    }
}

void ParallelRun::run(const std::vector<std::string>& directories) {
    report_.shardIndex = options_.shardIndex;
    report_.shardCount = options_.shardCount;
    for (const std::string& directory : directories) {
        messages_.line(MessageKind::Detail, "Adding directory for processing: " + directory);
    }
    // The directories' reports are filled while later ones are planned: none may move.
    report_.directories.reserve(report_.directories.size() + directories.size());
    for (size_t k = 0; k < directories.size(); ++k) {
        planDirectory(k, directories.size(), directories[k]);
    }
    // Everything still queued has to be out before the closing blank line.
    tellReady(true);
    messages_.line(MessageKind::Detail, "");
}

void ParallelRun::planDirectory(size_t ordinal, size_t count, const std::string& name) {
    auto directory = std::make_shared<Directory>();
    directory->ordinal = report_.directories.size();
    directory->start = Clock::now();
    DirectoryReport& report = report_.directories.emplace_back();
    report.directory = name;
    auto head = std::make_shared<MessageLog>();
    head->line(MessageKind::Detail, "");
    ResultSet& set = directory->set;
    set.directory = QString::fromLocal8Bit(name);
    set.loaded = report.loaded = loadOrReport(options_, set, *head, report);
    add({nullptr, [this, ordinal, count, head] {
             progress_.directoryStarted(ordinal, count);
             head->replayTo(messages_);
         }});
    if (!set.loaded) {
        auto failed = std::make_shared<MessageLog>();
        failed->line(MessageKind::Error, "  Error: Unable to load data from: " + name);
        addLog(failed);
        planTail(directory);
        return;
    }
    auto folder = std::make_shared<MessageLog>();
    const bool prepared = prepareOutputFolder(options_, set, report, *folder);
    addLog(folder);
    if (!prepared) {
        directory->failed = true;
        planTail(directory);
        return;
    }
    auto job = std::make_shared<DirectoryJob>();
    job->indexFilePath = set.indexFilePath;
    job->load = set.load;
    job->inputDirectory = set.canonicalDirectory;
    job->outputDirectory = outputFolderOf(set);
    job->directory = name;
    PairsSeen seen;
    std::map<PairKey, size_t> entriesLeft;
    for (const PathFileEntry& entry : set.index().pathFiles) {
        ++entriesLeft[pairKeyOf(entry)];
        if (seen.firstTime(entry)) {
            job->pairs.push_back(describeEntry(entry));
        }
    }
    job->sharedNames = CsvOutput::sharedNamesOf(job->pairs);
    directory->job = job;
    if (options_.format != OutputFormat::Csv || !job->sharedNames.empty()) {
        planSequential(directory);
    } else {
        std::map<PairKey, size_t> pairOrdinals;
        for (size_t e = 0; e < set.index().pathFiles.size(); ++e) {
            if (!planEntry(directory, e, pairOrdinals, entriesLeft)) {
                break;
            }
        }
    }
    planTail(directory);
}

// One file for the whole directory, or pairs that share file names (which writes first
// matters): told, and done, in order.
void ParallelRun::planSequential(const std::shared_ptr<Directory>& directory) {
    // The whole directory takes a single number, so one shard exports all of it and the others
    // skip it.
    const uint64_t ordinal = itemOrdinal_++;
    if (!inShard(options_, ordinal)) {
        return;
    }
    add({nullptr, [this, directory] {
             DirectoryReport& report = reportOf(*directory);
             // The export runs inside the tell, on the calling thread, and planning pauses
             // meanwhile. It stands first in the || so that it runs whatever failed already holds.
             directory->failed =
                 !exportInForm(options_, directory->set, messages_, report, progress_) ||
                 directory->failed;
         }});
}

bool ParallelRun::planEntry(const std::shared_ptr<Directory>& directory, size_t entryOrdinal,
                            std::map<PairKey, size_t>& pairOrdinals,
                            std::map<PairKey, size_t>& entriesLeft) {
    const PathFileEntry& entry = directory->set.index().pathFiles[entryOrdinal];
    const PairKey key = pairKeyOf(entry);
    const bool keep = --entriesLeft[key] > 0;
    if (pairOrdinals.contains(key)) {
        planRepeatedEntry(directory, entry, keep);
        return true;
    }
    const size_t pairOrdinal = pairOrdinals.size();
    pairOrdinals[key] = pairOrdinal;
    auto first = std::make_shared<WorkItem>();
    first->job = directory->job;
    first->entry = entry;
    first->pairOrdinal = pairOrdinal;
    first->gate.open();
    addHeading(directory, entry);
    const std::string kindFault = pathKindFault(entry);
    try {
        if (kindFault.empty()) {
            first->reader = readerFor(*directory->job, entry, first->diagnostics);
        }
    } catch (const std::bad_alloc&) {
        first->failure = "out of memory";
    }
    if (!first->reader || !first->reader->isValid()) {
        planFailedEntry(directory, first, kindFault);
        return false;
    }
    first->pair = describePair(entry, *first->reader);
    std::vector<std::shared_ptr<WorkItem>> items = planRanges(directory, first);
    if (keep) {
        directory->kept[key] = std::move(items);
    }
    return true;
}

// An entry's heading and what it passes over.
void ParallelRun::addHeading(const std::shared_ptr<Directory>& directory,
                             const PathFileEntry& entry) {
    add({nullptr, [this, directory, entry] {
             messages_.line(MessageKind::Heading,
                            "  Processing binary paths file: " + entry.fileName);
             tellPassedOver(entry, directory->job->indexFilePath.toLocal8Bit().toStdString(),
                            messages_, reportOf(*directory));
         }});
}

// A later entry of a pair: its lines again, uncounted.
void ParallelRun::planRepeatedEntry(const std::shared_ptr<Directory>& directory,
                                    const PathFileEntry& entry, bool keep) {
    const PairKey key = pairKeyOf(entry);
    std::vector<std::shared_ptr<WorkItem>> items = directory->kept[key];
    if (!keep) {
        directory->kept.erase(key);
    }
    addHeading(directory, entry);
    add({nullptr, [this, items] {
             for (const auto& item : items) {
                 item->log.replayTo(messages_);
             }
         }});
}

void ParallelRun::planFailedEntry(const std::shared_ptr<Directory>& directory,
                                  const std::shared_ptr<WorkItem>& first,
                                  const std::string& kindFault) {
    const std::string indexFile = first->job->indexFilePath.toLocal8Bit().toStdString();
    if (!kindFault.empty()) {
        first->counted.directoryFailure({indexFile, kindFault});
    } else if (first->reader) {
        const tarvix::binary::ReadFailure& failure = first->reader->buildFailure();
        first->counted.directoryFailure(
            {failure.file.empty() ? indexFile : failure.file,
             failure.reason.empty() ? "the pair's files cannot be read" : failure.reason});
    }
    first->written = false;
    first->reader.reset();
    first->pairWork = std::make_shared<PairWork>(progress_);
    first->pairWork->itemsLeft = 1;
    first->done.set_value();
    // Later entries of the directory are not exported, as on one worker.
    add({first, [this, directory, first] {
             tellItem(*directory, *first);
             directory->failed = true;
         }});
}

// The pair's point ranges as work items of this run's part, first among them.
std::vector<std::shared_ptr<WorkItem>> ParallelRun::planRanges(
    const std::shared_ptr<Directory>& directory, const std::shared_ptr<WorkItem>& first) {
    const size_t atLeast = anyGzipPathFile(*first->reader) ? kRangesPerGzipPair : kRangesPerPair;
    std::vector<PointRange> ranges =
        pointRangesOf(*first->reader, first->pair.receiverPoints, kMinimumRangePoints, atLeast);
    auto pair = std::make_shared<PairWork>(progress_);
    std::vector<std::shared_ptr<WorkItem>> items;
    for (size_t r = 0; r < ranges.size(); ++r) {
        std::shared_ptr<WorkItem> item = r == 0 ? first : std::make_shared<WorkItem>();
        item->job = directory->job;
        item->entry = first->entry;
        item->pair = first->pair;
        item->pairOrdinal = first->pairOrdinal;
        item->range = ranges[r];
        if (!inShard(options_, itemOrdinal_++)) {
            item->reader.reset();
            continue;
        }
        item->pairWork = pair;
        pair->points += ranges[r].end - ranges[r].first;
        items.push_back(item);
    }
    // The pair's share is whole before any of its items can be shown or told.
    pair->itemsLeft = items.size();
    for (const std::shared_ptr<WorkItem>& item : items) {
        pool_.run([item] { runItem(*item); });
        add({item, [this, directory, item] { tellItem(*directory, *item); }});
    }
    return items;
}

// Queued behind the directory's other slots, so failed is final when this is told. A directory
// that did not load skips the verdict, as its error has been told already.
void ParallelRun::planTail(const std::shared_ptr<Directory>& directory) {
    add({nullptr, [this, directory] {
             DirectoryReport& report = reportOf(*directory);
             if (report.loaded) {
                 report.exported = !directory->failed;
                 if (!report.exported) {
                     messages_.line(MessageKind::Error, unwritableLine(options_, report.directory));
                 }
             }
             report.seconds =
                 std::chrono::duration<double>(Clock::now() - directory->start).count();
             progress_.directoryDone();
         }});
}

}  // namespace

void runInParallel(RunReport& report, const RunOptions& options,
                   const std::vector<std::string>& directories, RunMessages& messages,
                   RunProgress& progress) {
    // The temporary lives to the end of this statement. If an exception unwinds out of run, its
    // destructor first waits for the items still in slots.
    ParallelRun(report, options, messages, progress).run(directories);
}

}  // namespace rayfold
