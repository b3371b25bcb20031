/*
 * Gathers the files of one transmitter and receiver set pair into a cache and answers lookups by
 * receiver point from it. The constructors store the selection, choose where messages go and then
 * run build(), which checks the selected points and has buildCache() hand over to the builder for
 * the binary or the text index. Point lookups give nothing unless valid_ is set, and they rely on
 * path ranges that are sorted and continuous, which checkPathsCache() tests. The number of path
 * files open at once is kept within maxOpenPathFiles by suspending streams and resuming them when
 * a point needs them.
 */
#include <rayfold/binary/BinaryOutputFileWrapper.h>

#include <rayfold/binary/CacheFromIndexFile.h>
#include <rayfold/binary/CacheFromTextIndex.h>
#include <rayfold/binary/HeldFiles.h>

#include <algorithm>
#include <iterator>

#include <QFileInfo>

#include <rayfold/gctp/Ellipsoid.h>
#include <rayfold/gctp/Transform.h>
#include <rayfold/gctp/TransformUTM.h>

namespace tarvix::binary {

namespace {

// The scale along a UTM zone's central meridian: 1000 m on the ellipsoid there become 999.6 m on
// the grid.
constexpr double kUtmScaleFactor = 0.9996;

AntennaData noAntenna() {
    AntennaData antenna(1);
    antenna.role = ' ';
    return antenna;
}

std::string local8Bit(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

// The earlier form's routing: the build's messages into a text (or onto standard output), the
// file readers' diagnostics onto standard output.
class MessageText final : public Diagnostics {
  public:
    explicit MessageText(QString* messages) : messages_(messages) {}

    void report(const Diagnostic& diagnostic) override {
        if (diagnostic.source == DiagnosticSource::CacheBuild) {
            BinaryOutputFileWrapper::reportMessage(messages_,
                                                   QString::fromLocal8Bit(diagnostic.text));
        } else {
            standardOutputDiagnostics().report(diagnostic);
        }
    }

  private:
    // Not owned: a text given here must stay alive as long as the wrapper that holds this sink.
    // Null sends the build's messages to standard output.
    QString* messages_;
};

}  // namespace

// Stores the arguments without building. The other constructors come through here first and call
// build() in their bodies, once the sink is in place; with a null `own` they must set sink_ before
// that.
BinaryOutputFileWrapper::BinaryOutputFileWrapper(const QString& indexPath, BuildMode buildMode,
                                                 int32_t txSetId, int32_t rxSetId, int32_t txPoint,
                                                 int32_t rxPoint, std::unique_ptr<Diagnostics> own)
    : ownSink_(std::move(own)),
      sink_(ownSink_.get()),
      indexPath_(indexPath),
      buildMode_(buildMode),
      txSetId_(txSetId),
      rxSetId_(rxSetId),
      txPoint_(txPoint),
      rxPoint_(rxPoint),
      txAntenna_(noAntenna()),
      rxAntenna_(noAntenna()) {}

BinaryOutputFileWrapper::BinaryOutputFileWrapper(const QString& indexPath, BuildMode buildMode,
                                                 int32_t txSetId, int32_t rxSetId, int32_t txPoint,
                                                 int32_t rxPoint, Diagnostics& diagnostics,
                                                 ReadPattern pathReads)
    : BinaryOutputFileWrapper(indexPath, buildMode, txSetId, rxSetId, txPoint, rxPoint,
                              std::unique_ptr<Diagnostics>()) {
    // The sink and the read pattern have to be set before build(), which already reports and opens
    // files. Only the address of the sink is kept, so the caller's object must outlive its use
    // here.
    sink_ = &diagnostics;
    pathReads_ = pathReads;
    build();
}

BinaryOutputFileWrapper::BinaryOutputFileWrapper(std::shared_ptr<const DirectoryLoad> load,
                                                 int32_t txSetId, int32_t rxSetId, int32_t txPoint,
                                                 int32_t rxPoint, Diagnostics& diagnostics,
                                                 ReadPattern pathReads)
    : BinaryOutputFileWrapper(load ? load->indexPath() : QString(), BuildMode::BinaryIndex, txSetId,
                              rxSetId, txPoint, rxPoint, std::unique_ptr<Diagnostics>()) {
    sink_ = &diagnostics;
    pathReads_ = pathReads;
    // The index path was taken from the load before this move. Afterwards the parameter is empty,
    // so sharesLoad_ has to be judged from load_. A null load leaves the index path empty, which
    // buildCache() refuses.
    load_ = std::move(load);
    sharesLoad_ = load_ != nullptr;
    build();
}

BinaryOutputFileWrapper::BinaryOutputFileWrapper(const QString& indexPath, BuildMode buildMode,
                                                 int32_t txSetId, int32_t rxSetId, int32_t txPoint,
                                                 int32_t rxPoint, QString* messages)
    : BinaryOutputFileWrapper(indexPath, buildMode, txSetId, rxSetId, txPoint, rxPoint,
                              std::make_unique<MessageText>(messages)) {
    build();
}

// The number is cast unchecked; one that names neither mode matches no case in buildCache(), and
// the build fails.
BinaryOutputFileWrapper::BinaryOutputFileWrapper(const QString& indexPath, int32_t buildMode,
                                                 int32_t txSetId, int32_t rxSetId, int32_t txPoint,
                                                 int32_t rxPoint, QString* messages)
    : BinaryOutputFileWrapper(indexPath, static_cast<BuildMode>(buildMode), txSetId, rxSetId,
                              txPoint, rxPoint, messages) {}

void BinaryOutputFileWrapper::build() {
    // -1 stands for no selected point. The pairs (-1, -1), (5, -1) and (-1, 5) go on to the build,
    // (5, 7) fails here as a double selection and (-2, -1) fails below as out of range.
    if (txPoint_ != -1 && rxPoint_ != -1) {
        fail(DiagnosticKind::Error,
             "BinaryOutputFileWrapper:: Invalid.  txPoint and rxPoint cannot both be "
             "specified.  No binary data read.",
             QString(), "a transmitter point and a receiver point cannot both be selected");
    } else if (txPoint_ >= -1 && rxPoint_ >= -1) {
        valid_ = buildCache();
    } else {
        fail(DiagnosticKind::Error,
             "BinaryOutputFileWrapper:: Invalid txPoint or  rxPoint.  No binary data read.",
             QString(), "a selected point below -1");
    }
}

void BinaryOutputFileWrapper::report(DiagnosticKind kind, const QString& text, const QString& file,
                                     const std::string& reason) {
    if (!reportsBuild()) {
        return;
    }
    Diagnostic diagnostic;
    diagnostic.kind = kind;
    diagnostic.source = DiagnosticSource::CacheBuild;
    diagnostic.file = local8Bit(file);
    diagnostic.text = local8Bit(text);
    diagnostic.reason = reason;
    sink_->report(diagnostic);
}

// The result is false in all cases, so that a failing step can report and return in one statement.
// The file and reason are recorded even when report() keeps silent, but a failure that names no
// file leaves buildFailure_ as it was.
bool BinaryOutputFileWrapper::fail(DiagnosticKind kind, const QString& text, const QString& file,
                                   const std::string& reason) {
    if (!file.isEmpty()) {
        buildFailure_ = {local8Bit(file), reason};
    }
    report(kind, text, file, reason);
    return false;
}

BinaryOutputFileWrapper::~BinaryOutputFileWrapper() {
    clearCache();
}

void BinaryOutputFileWrapper::reportMessage(QString* messages, const QString& text) {
    if (messages == nullptr) {
        Diagnostic diagnostic;
        diagnostic.source = DiagnosticSource::CacheBuild;
        diagnostic.text = local8Bit(text);
        standardOutputDiagnostics().report(diagnostic);
        return;
    }
    // The line break goes between messages, so the first one starts the text and none is left at
    // its end.
    if (!messages->isEmpty()) {
        messages->append('\n');
    }
    messages->append(text);
}

bool BinaryOutputFileWrapper::buildCacheFromIndexFile() {
    return CacheFromIndexFile(*this).build();
}

bool BinaryOutputFileWrapper::buildCacheFromTextIndex() {
    return CacheFromTextIndex(*this).build();
}

bool BinaryOutputFileWrapper::openForReading(BinaryStream& stream, const QString& path) {
    // Set before opening, so that trouble met during the open reaches the same sink.
    stream.setDiagnostics(sink_);
    // The qualified name is needed: inside the class a plain openForReading would find this method
    // and hide the namespace's function.
    tarvix::binary::openForReading(stream, local8Bit(path), heldFiles());
    return stream.isOpen();
}

bool BinaryOutputFileWrapper::buildCache() {
    // This also drops valid_, so an early return below leaves the point lookups switched off.
    clearCache();
    // Reset here and not in clearCache(), which runs again after a failed build, when the recorded
    // reason must survive.
    buildFailure_ = {};
    if (indexPath_.isEmpty()) {
        return fail(DiagnosticKind::Error,
                    QString("Error: buildCache() no index filename: %1").arg(indexPath_), QString(),
                    "no index file named");
    }
    // Held files are not on disk; the load's read of the index tells whether it is there.
    if (heldFiles() == nullptr && !QFileInfo::exists(indexPath_)) {
        return fail(
            DiagnosticKind::Error,
            QString("Error: buildCache() could not open main index file: %1").arg(indexPath_),
            indexPath_, "does not exist");
    }
    bool built = false;
    switch (buildMode_) {
        case BuildMode::BinaryIndex:
            built = buildCacheFromIndexFile();
            break;
        case BuildMode::TextIndex:
            built = buildCacheFromTextIndex();
            break;
    }
    if (!built) {
        // Nothing half-built stays open behind a wrapper that is not valid; what the build
        // learnt of the pair's kind stays.
        const PathKind found = pathKind_;
        clearCache();
        pathKind_ = found;
    }
    valid_ = built;
    return built;
}

void BinaryOutputFileWrapper::clearCache() {
    pathsCache_.clear();  // each entry's stream closes with it
    // Has to fall to 0 together with the entries, since addPathsEntry() and streamForPoint()
    // measure it against the limit.
    openPathFiles_ = 0;
    pathKind_ = PathKind::Unknown;
    locationKind_ = ' ';
    stationaryLocations_.clear();
    timeSeriesLocations_.clear();
    txAntenna_ = noAntenna();
    rxAntenna_ = noAntenna();
    // 0 is the mark by which singlePointLocation() knows there is no point, so the other fields
    // need no reset.
    singlePoint_.coordSystem = 0;
    projection_.reset();
    utmTransforms_.clear();
    valid_ = false;
}

uint32_t BinaryOutputFileWrapper::receiverPointCount() const {
    if (!valid_ || pathsCache_.empty()) {
        return 0;
    }
    // The ranges start at 0 and have no gaps, so the last file gives the count: files of points 0
    // to 1999 and 2000 to 3999 make 4000.
    return pathsCache_.back().lastPoint + 1u;
}

const PathsCacheEntry* BinaryOutputFileWrapper::entryForPoint(uint32_t point) const {
    if (!valid_) {
        return nullptr;
    }
    // A valid build's ranges are sorted and continuous.
    const auto after = std::upper_bound(
        pathsCache_.begin(), pathsCache_.end(), point,
        [](uint32_t value, const PathsCacheEntry& e) { return value < e.firstPoint; });
    // `after` is the first entry that begins beyond the point, so only the one before it can hold
    // the point. With ranges 0 to 9 and 10 to 19, point 12 finds the second, while point 20 lands
    // on it too but lies past its end. The first test also covers an empty cache.
    if (after == pathsCache_.begin() || std::prev(after)->lastPoint < point) {
        return nullptr;
    }
    return &*std::prev(after);
}

BinaryStream* BinaryOutputFileWrapper::streamForPoint(uint32_t point) {
    const PathsCacheEntry* found = entryForPoint(point);
    if (found == nullptr || !found->stream) {
        return nullptr;
    }
    // entryForPoint() gives a const entry; its position leads back to the one that can be changed
    // here.
    PathsCacheEntry& entry = pathsCache_[static_cast<size_t>(found - pathsCache_.data())];
    // The counter grows with each request, so the smallest stamp marks the file left unused for
    // longest.
    entry.lastUse = ++useCount_;
    BinaryStream& stream = *entry.stream;
    if (stream.suspended()) {
        // Room is made before resuming, so that the limit is not passed even for a moment. If
        // resuming fails, the count stays as it is and the stream is returned all the same.
        if (openPathFiles_ >= maxOpenPathFiles) {
            suspendLeastRecentlyUsed();
        }
        if (stream.resume()) {
            ++openPathFiles_;
        }
    }
    return &stream;
}

void BinaryOutputFileWrapper::addPathsEntry(PathsCacheEntry entry) {
    // An entry whose stream is missing or not open is still stored, for its range, but takes no
    // place in the count.
    if (entry.stream && entry.stream->isOpen()) {
        // The first files stay open: the queries usually walk the points from the first file on.
        if (openPathFiles_ >= maxOpenPathFiles) {
            entry.stream->suspend();
        } else {
            ++openPathFiles_;
        }
    }
    pathsCache_.push_back(std::move(entry));
}

void BinaryOutputFileWrapper::suspendLeastRecentlyUsed() {
    PathsCacheEntry* oldest = nullptr;
    for (PathsCacheEntry& entry : pathsCache_) {
        // Of open streams stamped 7, 3 and 5 the second is chosen; equal stamps go to the earlier
        // entry. When no stream is open, nothing is suspended and the count does not change.
        if (entry.stream && entry.stream->isOpen() &&
            (oldest == nullptr || entry.lastUse < oldest->lastUse)) {
            oldest = &entry;
        }
    }
    if (oldest != nullptr) {
        oldest->stream->suspend();
        --openPathFiles_;
    }
}

const StationaryLocationSet* BinaryOutputFileWrapper::stationarySetOfPoint(uint32_t point) const {
    if (!valid_) {
        return nullptr;
    }
    // Scanned in order, unlike the path files, so the sets need not be sorted. Both ends of a
    // range belong to it, and the first match wins where ranges overlap.
    for (const StationaryLocationSet& entry : stationaryLocations_) {
        if (entry.startPoint <= point && point <= entry.stopPoint) {
            return &entry;
        }
    }
    return nullptr;
}

const StationaryLocation* BinaryOutputFileWrapper::locationOfPoint(uint32_t point) const {
    const StationaryLocationSet* found = stationarySetOfPoint(point);
    if (found == nullptr) {
        return nullptr;
    }
    StationaryLocationSet& entry =
        stationaryLocations_[static_cast<size_t>(found - stationaryLocations_.data())];
    // Held to the end of the method, so that threads asking at the same time neither load a set
    // twice nor see it half filled in. This const method does change the entry, on the first
    // request for its set.
    const std::lock_guard<std::mutex> lock(locationLoad_);
    if (!entry.loaded) {
        // The build reported the file already; this read says nothing.
        const ListedRead<StationaryLocations>& read =
            load_->stationaryLocations(entry.locationFile);
        // Borrowed from what the load returned, so the load must keep it while the entry is in
        // use. The entry counts as loaded even when nothing was read, which spares later calls
        // another attempt.
        entry.whole = read.value ? &*read.value : nullptr;
        entry.loaded = true;
    }
    // Cannot go below 0, because the set was found by startPoint <= point. In a set starting at
    // 100, point 105 is position 5, and a file holding just 4 locations gives null for it.
    const size_t position = point - entry.startPoint;
    // A set cut short holds fewer locations than its range claims.
    if (entry.whole != nullptr && position < entry.whole->locations.size()) {
        return &entry.whole->locations[position];
    }
    return nullptr;
}

const BinaryIndex& BinaryOutputFileWrapper::index() const {
    // Stands in when there is no load, so that callers get a reference in either case.
    static const BinaryIndex none;
    return load_ ? load_->index() : none;
}

const StationaryLocation* BinaryOutputFileWrapper::singlePointLocation() const {
    if (!valid_ || singlePoint_.coordSystem == 0) {
        return nullptr;
    }
    return &singlePoint_;
}

QString BinaryOutputFileWrapper::inputPowerFile(int32_t key) const {
    if (buildMode_ != BuildMode::TextIndex) {
        // A single blank means that this build mode has no such files, whereas an empty string
        // means that the text index lists none for the key.
        return QStringLiteral(" ");
    }
    const auto found = inputPowerFiles_.find(key);
    return found == inputPowerFiles_.end() ? QString() : found->second;
}

// Makes a zone's transform on first request and reuses it afterwards. The reference stays good
// while further zones are added, since the map holds pointers, but clearCache() ends it.
GCTP::Transform& BinaryOutputFileWrapper::utmTransformFor(int8_t zone) {
    auto found = utmTransforms_.find(zone);
    if (found == utmTransforms_.end()) {
        // Built before it is stored, so a rejected zone leaves the map unchanged.
        auto transform = std::make_unique<GCTP::TransformUTM>(zone, kUtmScaleFactor);
        transform->SetEllipsoid(GCTP::EllipsoidWGS84());
        found = utmTransforms_.emplace(zone, std::move(transform)).first;
    }
    return *found->second;
}

// Shortens the list to n parts by joining the n-th and all later ones with blanks: a, b, c, d with
// n = 2 become a and "b c d". A list of n parts or fewer stays as it is.
void BinaryOutputFileWrapper::joinTail(QStringList& parts, int n) {
    if (n < 1 || parts.size() <= n) {
        return;
    }
    const QString tail = parts.mid(n - 1).join(' ');
    parts.erase(parts.begin() + (n - 1), parts.end());
    parts.append(tail);
}

BinaryOutputFileWrapper::CacheCheck BinaryOutputFileWrapper::checkPathsCache(
    const std::function<void(uint32_t, uint32_t)>& onJunction) {
    if (pathsCache_.empty()) {
        return CacheCheck::Empty;
    }
    // Sorts the cache itself, which entryForPoint() needs for its search. Being stable, the sort
    // leaves files with the same first point in the order they were added.
    std::stable_sort(pathsCache_.begin(), pathsCache_.end(),
                     [](const PathsCacheEntry& a, const PathsCacheEntry& b) {
                         return a.firstPoint < b.firstPoint;
                     });
    if (pathsCache_.front().firstPoint != 0) {
        return CacheCheck::NotFromZero;
    }
    for (size_t k = 1; k < pathsCache_.size(); ++k) {
        const uint32_t previousLast = pathsCache_[k - 1].lastPoint;
        // Files 0 to 9 and 10 to 19 meet, as 9 equals 10 - 1. An overlap counts as a gap too: 0 to
        // 9 followed by 8 to 19 compares 9 with 7. For a second file starting at 0 the subtraction
        // wraps to 4294967295, which does not match an ordinary last point either.
        const uint32_t beforeFirst = pathsCache_[k].firstPoint - 1u;
        if (onJunction) {
            // Called ahead of the comparison, so the callback also sees the junction that fails;
            // those after it are not visited.
            onJunction(previousLast, beforeFirst);
        }
        if (previousLast != beforeFirst) {
            return CacheCheck::Gap;
        }
    }
    return CacheCheck::Continuous;
}

}  // namespace tarvix::binary
