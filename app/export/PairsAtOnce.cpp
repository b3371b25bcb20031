/*
 * Walks each pair of a result set once on a few worker threads while the calling thread tells the
 * results in index order. The constructor picks the pairs and run keeps a window of tasks open:
 * startNext hands a task to the pool, walkPair fills it, waitFor passes on its progress, and tell
 * replays what it logged and adds its counts to the report. A worker puts lines and counts in its
 * own task, so the shared messages and report are touched on the calling thread alone. The task's
 * future marks the moment its results may be read.
 */
#include "app/export/PairsAtOnce.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "app/base/CurrentFailure.h"
#include "app/base/DirectoryReport.h"
#include "app/base/MessageLog.h"
#include "app/base/RunProgress.h"
#include "app/base/WorkerPool.h"
#include "app/base/WorkerProgress.h"
#include "app/export/CsvExport.h"
#include "app/export/DirectoryMessages.h"
#include "app/export/PairExport.h"
#include "app/export/PairInRanges.h"
#include "app/export/PairsSeen.h"
#include "app/export/ResultSet.h"
#include "app/output/OutputForm.h"
#include "app/output/ProgressForm.h"
#include <rayfold/binary/BinaryIndex.h>
#include <rayfold/binary/DirectoryLoad.h>

namespace rayfold {

namespace {

using tarvix::binary::PathFileEntry;

// One pair's walk and what it leaves to be told. counted is built on log and counts, and finished
// on done, so those must stay declared first. Tasks live behind unique_ptr because a worker keeps
// the task's address while the deque changes.
struct PairTask {
    explicit PairTask(RunProgress& progress) : counted(log, counts), walked(progress) {}

    const PathFileEntry* entry = nullptr;
    unsigned lanes = 1;  // that may walk the pair's ranges
    MessageLog log;
    DirectoryReport counts;  // what the pair adds to its directory's report
    DirectoryMessages counted;
    WorkerProgress walked;
    std::unique_ptr<OutputForm> form;
    EntryOutcome outcome = EntryOutcome::Exported;
    std::string failure;  // what an exception said
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    bool startTold = false;  // the pair is shown
};

std::string localPathOf(const ResultSet& set) {
    return set.directory.toLocal8Bit().toStdString();
}

// Threads that walk the ranges of the pairs being walked.
struct Lanes {
    explicit Lanes(unsigned count) : count(count), pool(count) {}
    unsigned count;
    WorkerPool pool;
};

// Never throws: a failure is kept in the task. With lanes, a pair's points are walked in ranges
// on them.
void walkPair(const ResultSet& set, const QString& directory, PairForms& forms, Lanes* lanes,
              PairTask& task) {
    try {
        // Made inside the try: if this throws, the form stays null and the failure is told like
        // one of the walk itself.
        task.form = forms.formForPair();
        ProgressForm watched(*task.form, task.walked, 1);
        if (lanes) {
            task.outcome = exportEntryInRanges(set, *task.entry, directory, watched, task.counted,
                                               task.counts, lanes->pool, task.lanes, task.failure);
        } else {
            task.outcome =
                exportEntry(set, *task.entry, directory, watched, task.counted, task.counts);
        }
    } catch (...) {
        task.failure = currentFailure();
    }
    // Comes last, after a failure too: the telling thread waits for this alone, and may read and
    // then drop the task from here on.
    task.done.set_value();
}

class PairsAtOnceWalk {
  public:
    PairsAtOnceWalk(const ResultSet& set, PairForms& forms, RunMessages& messages,
                    DirectoryReport& report, RunProgress& progress, unsigned workers);
    ~PairsAtOnceWalk();
    PairsAtOnceWalk(const PairsAtOnceWalk&) = delete;
    PairsAtOnceWalk& operator=(const PairsAtOnceWalk&) = delete;

    bool run();

  private:
    void startNext();
    void waitFor(PairTask& task);
    void passOnProgress(PairTask& task);
    // False when the walk stops here.
    bool tell(PairTask& task);

    const ResultSet& set_;
    PairForms& forms_;
    RunMessages& messages_;
    DirectoryMessages counted_;
    DirectoryReport& report_;
    RunProgress& progress_;
    QString directory_;
    std::vector<const PathFileEntry*> pairs_;  // each pair's first entry, in index order
    size_t started_ = 0;
    size_t told_ = 0;
    // From 1 to kPairsAtOnce: the threads of pool_, and the most pairs begun and not yet told.
    size_t atOnce_;
    std::deque<std::unique_ptr<PairTask>> running_;
    std::optional<Lanes> lanes_;  // with more than one worker
    WorkerPool pool_;             // last: joined before the tasks go
};

PairsAtOnceWalk::PairsAtOnceWalk(const ResultSet& set, PairForms& forms, RunMessages& messages,
                                 DirectoryReport& report, RunProgress& progress, unsigned workers)
    : set_(set),
      forms_(forms),
      messages_(messages),
      counted_(messages, report),
      report_(report),
      progress_(progress),
      directory_(set.canonicalDirectory),
      atOnce_(std::clamp(workers, 1u, kPairsAtOnce)),
      pool_(static_cast<unsigned>(atOnce_)) {
    // Lane threads come on top of the pool's: 8 workers give 4 threads that each see to a pair,
    // and 8 lanes. A single worker walks whole pairs on the pool's one thread.
    if (workers > 1) {
        lanes_.emplace(workers);
    }
    PairsSeen seen;
    for (const PathFileEntry& entry : set.index().pathFiles) {
        if (seen.firstTime(entry)) {
            // Points into the set's index, which must stay unchanged for as long as this walk
            // lives.
            pairs_.push_back(&entry);
        }
    }
}

PairsAtOnceWalk::~PairsAtOnceWalk() {
    // Pairs still being walked write into forms the caller is about to drop.
    for (const std::unique_ptr<PairTask>& task : running_) {
        task->finished.wait();
        // A walk that stops early leaves pairs begun but not told; their forms still go to
        // pairTold, in index order.
        if (task->form) {
            forms_.pairTold(*task->form);
        }
    }
}

void PairsAtOnceWalk::startNext() {
    auto task = std::make_unique<PairTask>(progress_);
    task->entry = pairs_[started_++];
    PairTask* walked = task.get();
    Lanes* lanes = lanes_ ? &*lanes_ : nullptr;
    if (lanes) {
        // Pairs walked side by side share the lanes; the last ones of a directory get them all.
        const size_t sideBySide = std::min(atOnce_, pairs_.size() - told_);
        // With 8 lanes, 10 pairs walked 4 at a time get 2 lanes each, while a directory of 2 pairs
        // gives each 4. The divisor is at least 1, since a pair is started only while some are
        // untold.
        walked->lanes = std::max(1u, lanes->count / static_cast<unsigned>(sideBySide));
    }
    running_.push_back(std::move(task));
    pool_.run([this, lanes, walked] { walkPair(set_, directory_, forms_, lanes, *walked); });
}

// The pair shown is the one the telling thread waits for; the workers count every pair's points
// and files as they go.
void PairsAtOnceWalk::passOnProgress(PairTask& task) {
    // The number of points is asked for only once the walk has begun, and the start is passed on
    // once per pair. told_ is still the index of this pair, as run raises it after telling.
    if (!task.startTold && task.walked.begun()) {
        progress_.pairStarted(told_, pairs_.size(), task.walked.points());
        task.startTold = true;
    }
    if (task.startTold) {
        progress_.pairPointsDone(task.walked.pointsDone());
    }
}

void PairsAtOnceWalk::waitFor(PairTask& task) {
    while (task.finished.wait_for(kProgressTick) != std::future_status::ready) {
        passOnProgress(task);
        progress_.tick();
    }
    // Once more after the end: a pair that finishes within one tick would otherwise never be
    // shown, and the last points of a longer one would be missed.
    passOnProgress(task);
}

bool PairsAtOnceWalk::tell(PairTask& task) {
    counted_.line(MessageKind::Heading, pairHeading(*task.entry));
    const std::string indexFile = set_.indexFilePath.toLocal8Bit().toStdString();
    const tarvix::binary::DirectoryLoad& load = *set_.load;
    const PathFileEntry& first = *task.entry;
    for (const size_t position :
         load.pathEntries().of(first.txSetId, first.rxSetId, first.singlePointIndex)) {
        tellPassedOver(load.index().pathFiles[position], indexFile, counted_, report_);
    }
    // Straight to messages_, not through counted_: what these lines add to the report is already
    // in task.counts, which is added next.
    task.log.replayTo(messages_);
    report_.addPart(task.counts);
    if (!task.failure.empty()) {
        counted_.directoryFailure({localPathOf(set_), task.failure});
        return false;
    }
    // Without a reader the walk ends here; a pair that was merely not all written lets later pairs
    // go on, and run remembers it.
    return task.outcome != EntryOutcome::NoReader;
}

bool PairsAtOnceWalk::run() {
    bool allWritten = true;
    while (told_ < pairs_.size()) {
        // Refilled only after the front pair is told, so finished pairs cannot pile up behind a
        // slow one: with 4 at once, pair 4 starts when pair 0 is told, even if 1 to 3 are long
        // done.
        while (started_ < pairs_.size() && running_.size() < atOnce_) {
            startNext();
        }
        const std::unique_ptr<PairTask> task = std::move(running_.front());
        running_.pop_front();
        waitFor(*task);
        const bool goOn = tell(*task);
        if (task->form) {
            forms_.pairTold(*task->form);
        }
        ++told_;
        if (!goOn) {
            return false;
        }
        allWritten = allWritten && task->outcome == EntryOutcome::Exported;
    }
    return allWritten;
}

}  // namespace

bool exportEachPairOnce(const ResultSet& set, PairForms& forms, RunMessages& messages,
                        DirectoryReport& report, RunProgress& progress, unsigned workers) {
    report.exported = false;
    if (!set.loaded) {
        return false;
    }
    try {
        // The temporary is destroyed before this statement ends, or before the handler runs if run
        // throws, so its destructor has waited for the queued pairs by then. A throw skips the
        // assignment and exported stays false.
        report.exported = PairsAtOnceWalk(set, forms, messages, report, progress, workers).run();
    } catch (...) {
        DirectoryMessages(messages, report).directoryFailure({localPathOf(set), currentFailure()});
    }
    return report.exported;
}

}  // namespace rayfold
