/*
 * Fills the object behind w_ with the data of one transmitter and receiver set pair, starting from
 * the index file. build() runs its steps in a fixed order because later ones use what earlier ones
 * stored: the index, the kind of path data, then locations, instances, antennas and path files,
 * and last a check that the cached point ranges join up. The other files' contents come through
 * the DirectoryLoad in w_, which may be shared, while path files are opened here. The first step
 * that fails ends the build, and nothing here undoes what earlier steps stored.
 */
#include <rayfold/binary/CacheFromIndexFile.h>

#include <iterator>
#include <map>
#include <string>

#include <QDir>
#include <QFileInfo>

#include <rayfold/binary/BinaryFileHeader.h>
#include <rayfold/binary/BinaryOutputFileWrapper.h>
#include <rayfold/binary/PathResults.h>
#include <rayfold/binary/StationaryLocationCursor.h>
#include <rayfold/binary/TimeSeriesPathsHeader.h>
#include <rayfold/gctp/Ellipsoid.h>
#include <rayfold/gctp/TransformAzimuthalEquidistant.h>

namespace tarvix::binary {

namespace {

// Set ids, kinds and point numbers appear as unsigned 32-bit numbers.
QString unsignedText(uint32_t value) {
    return QString::number(value);
}
// Signed ids go through the unsigned type, so a set id held as -1 is shown as 4294967295.
QString unsignedText(int32_t value) {
    return QString::number(static_cast<uint32_t>(value));
}
// Six significant digits hide the noise of widening a float: 0.1f shows as 0.1, not
// 0.100000001490116.
QString timeText(float seconds) {
    return QString::number(static_cast<double>(seconds), 'g', 6);
}
QString listedName(const std::string& name) {
    return QString::fromLocal8Bit(name.data(), static_cast<qsizetype>(name.size()));
}
QString kindText(int32_t code) {
    return QString::fromStdString(kindName(code));
}
QString kindText(PathKind kind) {
    return QString::fromStdString(kindName(kind));
}
// Casts as unsignedText does, so that a failure's message and its reason show the same number for
// a set.
std::string setText(int32_t id) {
    return std::to_string(static_cast<uint32_t>(id));
}

// The way back from listedName's decoding: BinaryStream takes paths as local 8-bit text, not as
// UTF-8.
std::string local8Bit(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

// Why a header is refused: headerRangeIsGood below is false. A header cut short has the
// stream's reason.
std::string headerFault(const PathResultsHeader& header, const BinaryStream& stream) {
    // The range of a truncated header may never have been read, so it is blamed only when the
    // header is whole. A whole header with too few offsets for its range also ends at the last
    // line, where the stream may have no reason to give.
    if (!header.truncated && header.firstPoint > header.lastPoint) {
        return "first point " + std::to_string(header.firstPoint) + " is after last point " +
               std::to_string(header.lastPoint);
    }
    return stream.failureReason().empty() ? "header cut short" : stream.failureReason();
}

// Ranges meet at previousLast and nextFirst - 1; they differ.
std::string gapReason(uint32_t previousLast, uint32_t beforeNext) {
    // Ranges 0 to 4 and 8 to 9 give previousLast 4 and beforeNext 7, so points 5 to 7 are reported
    // as skipped. If the second range began at 3, beforeNext would be 2 and point 3 would be
    // reported as held twice.
    if (beforeNext > previousLast) {
        return "the path results of the pair skip receiver points " +
               std::to_string(previousLast + 1u) + " to " + std::to_string(beforeNext);
    }
    return "the path results of the pair hold receiver point " + std::to_string(beforeNext + 1u) +
           " twice";
}

// Takes over the stream, which is null for a range that overlaps one already cached. The values
// are matched to the members of PathsCacheEntry by position, so their order must follow the
// struct.
PathsCacheEntry cacheEntry(const PathResultsHeader& header, std::unique_ptr<BinaryStream> stream) {
    return PathsCacheEntry{header.firstPoint,     header.lastPoint,      std::move(stream),
                           header.txElementCount, header.rxElementCount, header.instanceCount};
}

// The location type an entry has for the pair, or 0 when the entry is not the pair's.
char locationTypeFor(const LocationFileEntry& entry, PathKind pathKind, int32_t txSetId,
                     int32_t rxSetId) {
    // Only one side of the pair is compared: the receiver set for PointToSet and TimeSeries, the
    // transmitter set for the other two. Only PointToSet passes the entry's own typeChar on, so
    // there the caller may still get a type it has to skip.
    switch (pathKind) {
        case PathKind::PointToSet:
            return entry.rxSetId == rxSetId ? entry.typeChar : 0;
        case PathKind::TimeSeries:
            return entry.rxSetId == rxSetId ? 't' : 0;
        case PathKind::Monostatic:
        case PathKind::ManyToPoint:
            return entry.txSetId == txSetId ? 's' : 0;
        case PathKind::Unknown:
            return 0;
    }
    // Reached only by a value outside the enumerators, which therefore matches no entry.
    return 0;
}

// A header is usable when it is whole and holds an offset for every point of its range. The
// count wraps in 32 bits as the file's own arithmetic does: the range 0 to 4294967295 holds no
// offsets and describes a file without receiver points.
bool headerRangeIsGood(const PathResultsHeader& header) {
    if (header.truncated || header.firstPoint > header.lastPoint) {
        return false;
    }
    return header.pointOffsets.size() >= header.pointCount();
}

// Whether first..last shares a point with one of the ranges (lastPoint by firstPoint). Ranges
// that overlap can never run from 0 without gaps.
bool overlapsAny(const std::map<uint32_t, uint32_t>& ranges, uint32_t first, uint32_t last) {
    // The ranges in the map do not overlap one another, so only the two neighbours of first need a
    // look. With 0 to 4 and 10 to 14 held, 3 to 6 finds 10 after it, which is beyond 6, then 0 to
    // 4 before it, whose end 4 reaches 3: an overlap. The range 5 to 9 touches neither.
    const auto after = ranges.lower_bound(first);
    if (after != ranges.end() && after->first <= last) {
        return true;
    }
    // The test against begin() must come first, since std::prev has nothing to step back to there.
    return after != ranges.begin() && std::prev(after)->second >= first;
}

}  // namespace

// text is a callable, not a string: it runs only when the build is being reported, so a quiet
// build does not pay for formatting. Whatever it captures by reference is used before note
// returns.
template <typename Text>
void CacheFromIndexFile::note(const QString& file, Text&& text) {
    if (w_.reportsBuild()) {
        w_.report(DiagnosticKind::Note, text(), file);
    }
}

// Passes on the diagnostics before looking at opened, so that what was found in a file that then
// failed is still reported. The failure message names the path, and the reason comes from the read
// itself.
template <typename Value>
bool CacheFromIndexFile::tellRead(const ListedRead<Value>& read, const QString& path) {
    tell(read.diagnostics);
    if (read.opened) {
        return true;
    }
    return w_.fail(DiagnosticKind::Error,
                   QString("Error: buildCacheFromIndexFile() could not open %1").arg(path), path,
                   read.failureReason);
}

// Goes to the sink directly, without the reportsBuild() test that note makes, so these findings
// appear in a quiet build too. sink_ must be set before build() runs.
void CacheFromIndexFile::tell(const std::vector<Diagnostic>& diagnostics) {
    for (const Diagnostic& diagnostic : diagnostics) {
        w_.sink_->report(diagnostic);
    }
}

bool CacheFromIndexFile::build() {
    // A shared load is kept as it is, with what it has already read. Otherwise each build starts a
    // new one, so results of an earlier build are not reused.
    if (!w_.sharesLoad_) {
        w_.load_ = std::make_shared<DirectoryLoad>(w_.indexPath_);
    }
    if (!readIndex()) {
        return false;
    }
    // Any other mode stops here without a failure message of its own, though the index has been
    // read and its diagnostics passed on.
    if (w_.buildMode_ != BuildMode::BinaryIndex) {
        return false;
    }
    // Centred on the origin given in the index, which is why the index must be read first.
    // Longitude goes in before latitude.
    w_.projection_ = std::make_unique<GCTP::TransformAzimuthalEquidistant>(
        index().origin.longitude, index().origin.latitude, 0.0, 0.0);
    w_.projection_->SetEllipsoid(GCTP::EllipsoidWGS84());

    // Must come before the locations and path files: which index entries match the pair, and which
    // side is a single point, both depend on pathKind_.
    if (!findPathKind()) {
        return false;
    }
    // The chain stops at the first false, so a later file is not opened once an earlier step has
    // failed. The cache check has to be last because it judges the entries that openPathFiles
    // added.
    return readLocations() && readInstances() && readAntennas() && openPathFiles() &&
           checkPathsCacheReporting();
}

// Diagnostics of the index are told whether or not it loaded. On failure the path is made
// absolute, so the message does not depend on the working directory.
bool CacheFromIndexFile::readIndex() {
    const DirectoryLoad& load = *w_.load_;
    tell(load.indexDiagnostics());
    if (!load.indexLoaded()) {
        const QString path = QFileInfo(w_.indexPath_).absoluteFilePath();
        return w_.fail(DiagnosticKind::Error,
                       "Error: buildCacheFromIndexFile() could not open main index file: " + path,
                       path, load.indexFailureReason());
    }
    return true;
}

// Usable only after readIndex() has succeeded. The reference points into the load, which w_ keeps
// alive.
const BinaryIndex& CacheFromIndexFile::index() const {
    return w_.load_->index();
}

bool CacheFromIndexFile::findPathKind() {
    note(w_.indexPath_, [&] {
        return QString("Index file, search for Tx set id: %1, Rx set id: %2")
            .arg(unsignedText(w_.txSetId_), unsignedText(w_.rxSetId_));
    });
    const std::string pair = "txSet " + setText(w_.txSetId_) + " and rxSet " + setText(w_.rxSetId_);
    // kinds.first is the kind the pair is taken to have, and kinds.other is Unknown unless the
    // pair is also listed under a second kind. Two kinds are refused, because the matching of
    // location files and points below works with a single one.
    const PathEntryIndex::Kinds kinds = w_.load_->pathEntries().kinds(w_.txSetId_, w_.rxSetId_);
    w_.pathKind_ = kinds.first;
    if (kinds.other != PathKind::Unknown) {
        const auto code = static_cast<int32_t>(kinds.other);
        const auto found = static_cast<int32_t>(kinds.first);
        // The second kind is named before the first, in the message and in the reason alike.
        return w_.fail(
            DiagnosticKind::Error,
            QString("Error: buildCacheFromIndexFile() Tx set ID: %1, Rx set ID: %2, "
                    "found as two formats: %3 (%4) and %5 (%6)")
                .arg(unsignedText(w_.txSetId_), unsignedText(w_.rxSetId_), unsignedText(code),
                     kindText(code), unsignedText(found), kindText(found)),
            w_.indexPath_,
            "lists " + pair + " as two kinds: " + kindName(code) + " and " + kindName(found));
    }
    if (w_.pathKind_ == PathKind::Unknown) {
        return w_.fail(
            DiagnosticKind::Error,
            QString("Error: buildCacheFromIndexFile() could not find paths data for Tx ID: %1, "
                    "Rx ID: %2")
                .arg(unsignedText(w_.txSetId_), unsignedText(w_.rxSetId_)),
            w_.indexPath_, "lists no path results for " + pair);
    }
    note(w_.indexPath_, [&] {
        return QString("Build binary cache: Path data is %1").arg(kindText(w_.pathKind_));
    });
    return true;
}

// Finds the location file of the side that is one point: the transmitter set for PointToSet, the
// receiver set for ManyToPoint. For PointToSet with transmitter set 3, an entry matches when both
// its txSetId and its locationSetId are 3. If entries 0 and 2 match, the result is 2, as the last
// one wins. The result is -1 when none matches, and for the other kinds, which have no such side.
int CacheFromIndexFile::singlePointSidePosition() const {
    int position = -1;
    const auto& files = index().locationFiles;
    for (size_t k = 0; k < files.size(); ++k) {
        const bool matches =
            (w_.pathKind_ == PathKind::PointToSet && files[k].txSetId == w_.txSetId_ &&
             files[k].locationSetId == w_.txSetId_) ||
            (w_.pathKind_ == PathKind::ManyToPoint && files[k].rxSetId == w_.rxSetId_ &&
             files[k].locationSetId == w_.rxSetId_);
        if (matches) {
            position = static_cast<int>(k);
        }
    }
    return position;
}

bool CacheFromIndexFile::readLocations() {
    const int singleSide = singlePointSidePosition();
    const std::vector<LocationFileEntry>& files = index().locationFiles;
    for (size_t k = 0; k < files.size(); ++k) {
        const char type = locationTypeFor(files[k], w_.pathKind_, w_.txSetId_, w_.rxSetId_);
        if (type != 's' && type != 't') {
            continue;
        }
        // With several matching files the last one decides locationKind_. The blank test after the
        // loop means that no file matched, so the field has to be blank when the build starts.
        w_.locationKind_ = type;
        const bool read =
            type == 's' ? readStationaryLocations(k, singleSide) : readTimeSeriesLocations(k);
        if (!read) {
            return false;
        }
    }
    if (w_.locationKind_ == ' ') {
        // Reported as a warning, yet returned through fail() just like the errors, because nothing
        // can be located without such a file.
        return w_.fail(DiagnosticKind::Warning,
                       "Warning: buildCacheFromIndexFile() no matching location files",
                       w_.indexPath_,
                       "lists no location file for txSet " + setText(w_.txSetId_) + " and rxSet " +
                           setText(w_.rxSetId_));
    }
    return true;
}

bool CacheFromIndexFile::readStationaryLocations(size_t locationFile, int singleSide) {
    const std::string& listed = index().locationFiles[locationFile].fileName;
    const QString path = w_.load_->listedPath(listed);
    const QString name = listedName(listed);
    // Read through to the end, so that a damaged file shows; lookups take the locations from
    // the load when asked.
    const ListedRead<StationaryHead>& read = w_.load_->stationaryHead(locationFile);
    if (!tellRead(read, path)) {
        return false;
    }
    const StationaryLocations& head = read.value->head;
    // Keeps the range, the count and the position of the file in the index rather than the list of
    // locations. The position is what leads back to the same file in the load.
    w_.stationaryLocations_.push_back(
        StationaryLocationSet{head.startPoint, head.stopPoint, local8Bit(path),
                              read.value->locationCount, head, locationFile});
    note(path, [&] {
        return QString(
                   "Build binary cache: Found stationary loc: %1, Start Pt:%2, "
                   "Stop Pt:%3, Single pt File Num:%4")
            .arg(name, unsignedText(head.startPoint), unsignedText(head.stopPoint),
                 QString::number(singleSide));
    });
    // Without a single-point side, singlePoint_ is left untouched. With one, it is looked up for
    // every matching stationary file: a receiver set spread over two files selects the same point
    // twice, with the same result.
    if (singleSide < 0) {
        return true;
    }
    return readSinglePointSide(static_cast<size_t>(singleSide));
}

bool CacheFromIndexFile::readTimeSeriesLocations(size_t locationFile) {
    const std::string& listed = index().locationFiles[locationFile].fileName;
    const QString path = w_.load_->listedPath(listed);
    const QString name = listedName(listed);
    const ListedRead<TimeSeriesLocations>& read = w_.load_->timeSeriesLocations(locationFile);
    if (!tellRead(read, path)) {
        return false;
    }
    const TimeSeriesLocations& set = *read.value;
    w_.timeSeriesLocations_.push_back(TimeSeriesLocationSet{set.startTime, set.stopTime, set});
    // Refers to the element just added, so it must not be used after another push_back.
    const TimeSeriesLocationSet& kept = w_.timeSeriesLocations_.back();
    note(path, [&] {
        return QString(
                   "Build binary cache: Found time series loc: %1, Start Time: "
                   "%2, Stop Time: %3")
            .arg(name, timeText(kept.startTime), timeText(kept.stopTime));
    });
    return true;
}

bool CacheFromIndexFile::readSinglePointSide(size_t locationFile) {
    const QString path = w_.load_->listedPath(index().locationFiles[locationFile].fileName);
    const ListedRead<StationaryLocations>& read = w_.load_->stationaryLocations(locationFile);
    // Does the work of tellRead by hand so that the message can say it was the single-point side
    // that did not open.
    tell(read.diagnostics);
    if (!read.opened) {
        return w_.fail(DiagnosticKind::Error,
                       QString("Error: buildCacheFromIndexFile() could not open single-point "
                               "side: %1")
                           .arg(path),
                       path, read.failureReason);
    }
    const StationaryLocations& side = *read.value;
    const auto count = side.locations.size();
    w_.singleSidePointCount_ = static_cast<int32_t>(count);
    const StationaryLocation* selected = nullptr;
    // A lone point is taken whatever point was asked for. Otherwise -1 means that none was asked
    // for, and a number past the end selects nothing: of 3 points, 2 picks the last, while 3
    // leaves selected null. An empty file also ends there, with a reason saying it holds 0 points.
    if (count == 1) {
        selected = &side.locations[0];
    } else if (w_.pathKind_ == PathKind::PointToSet && w_.txPoint_ != -1 &&
               static_cast<size_t>(w_.txPoint_) < count) {
        selected = &side.locations[static_cast<size_t>(w_.txPoint_)];
    } else if (w_.pathKind_ == PathKind::ManyToPoint && w_.rxPoint_ != -1 &&
               static_cast<size_t>(w_.rxPoint_) < count) {
        selected = &side.locations[static_cast<size_t>(w_.rxPoint_)];
    }
    if (selected == nullptr) {
        return w_.fail(
            DiagnosticKind::Error,
            QString("Error: buildCacheFromIndexFile() single-point side: %1 has more "
                    "than 1 point and no specific point requested")
                .arg(path),
            path,
            "holds " + std::to_string(count) + " points and the selected one is not among them");
    }
    // Copied out, so the point does not depend on the load's list, which selected points into.
    w_.singlePoint_ = *selected;
    return true;
}

bool CacheFromIndexFile::readInstances() {
    const std::vector<std::string>& files = index().instanceFiles;
    for (size_t k = 0; k < files.size(); ++k) {
        const std::string& name = files[k];
        const QString path = w_.load_->listedPath(name);
        const ListedRead<Instances>& read = w_.load_->instances(k);
        if (!tellRead(read, path)) {
            return false;
        }
        const std::vector<InstanceRecord>& records = read.value->instances;
        // Instances of all files form one list in index order, so the order of files in the index
        // fixes each instance's position. The records are added to what is there, so the list must
        // be empty when a build starts.
        w_.instances_.insert(w_.instances_.end(), records.begin(), records.end());
        note(path, [&] {
            return QString("Build binary cache: Found instance file: %1").arg(listedName(name));
        });
    }
    // A listed file may be whole and still hold no instance. The reason tells that apart from an
    // index that lists no instance file.
    if (w_.instances_.empty()) {
        return w_.fail(DiagnosticKind::Error,
                       "Error: buildCacheFromIndexFile() no instance data found ", w_.indexPath_,
                       index().instanceFiles.empty() ? "lists no instance file"
                                                     : "its instance files hold no instance");
    }
    return true;
}

bool CacheFromIndexFile::readAntennas() {
    const std::vector<AntennaFileEntry>& files = index().antennaFiles;
    for (size_t k = 0; k < files.size(); ++k) {
        // Every listed antenna file is read, also those of other sets, because role and set id are
        // known only from the file's contents. One that does not open therefore fails the build
        // even if the pair does not need it.
        const ListedRead<AntennaData>& read = w_.load_->antenna(k);
        if (!tellRead(read, w_.load_->listedPath(files[k].fileName))) {
            return false;
        }
        const AntennaData& antenna = *read.value;
        // The set id in the file is unsigned, so the requested id is cast before comparing. When
        // several files fit the same role and set, the last one is kept.
        if (antenna.role == 't' && antenna.setId == static_cast<uint32_t>(w_.txSetId_)) {
            w_.txAntenna_ = antenna;
        } else if (antenna.role == 'r' && antenna.setId == static_cast<uint32_t>(w_.rxSetId_)) {
            w_.rxAntenna_ = antenna;
        }
    }
    // A blank role marks an antenna that the loop did not fill in.
    if (w_.txAntenna_.role == ' ') {
        return w_.fail(
            DiagnosticKind::Error,
            QString("Error: buildCacheFromIndexFile() no tx antenna data for tx set ID %1")
                .arg(unsignedText(w_.txSetId_)),
            w_.indexPath_, "lists no transmitter antenna for txSet " + setText(w_.txSetId_));
    }
    if (w_.rxAntenna_.role == ' ') {
        return w_.fail(
            DiagnosticKind::Error,
            QString("Error: buildCacheFromIndexFile() no rx antenna data for rx set ID %1")
                .arg(unsignedText(w_.rxSetId_)),
            w_.indexPath_, "lists no receiver antenna for rxSet " + setText(w_.rxSetId_));
    }
    return true;
}

bool CacheFromIndexFile::openPathFiles() {
    // lastPoint by firstPoint of the ranges cached so far.
    std::map<uint32_t, uint32_t> ranges;
    for (const size_t position : pairEntries()) {
        const PathFileEntry& entry = index().pathFiles[position];
        const QString path = w_.load_->listedPath(entry.fileName);
        auto stream = std::make_unique<BinaryStream>();
        // Both settings apply to the opens that follow, so they must be made before
        // openForReading. Sharing the checks lets a gzip file that was already verified through
        // this load open without being inflated again.
        stream->setReadPattern(w_.pathReads_);
        stream->shareGzipChecks(&w_.load_->gzipChecks());
        if (!w_.openForReading(*stream, path)) {
            return w_.fail(
                DiagnosticKind::Error,
                QString("Error: buildCacheFromIndexFile() could not open paths %1").arg(path), path,
                stream->failureReason());
        }
        if (entry.typeChar == 's') {
            // Reads from the start of the stream, which then moves into the cache entry still
            // open. A bad header ends the build, and the stream closes as it goes out of scope.
            const PathResultsHeader header = readPathResultsHeader(*stream);
            if (!headerRangeIsGood(header)) {
                return w_.fail(DiagnosticKind::Error,
                               QString("Error: buildCacheFromIndexFile() header or point range "
                                       "bad in %1")
                                   .arg(path),
                               path, headerFault(header, *stream));
            }
            // With 0 to 9 cached, a second listing of the same file is caught here, as is a range
            // 5 to 12. Ranges that only meet, such as 0 to 9 and 10 to 19, are kept.
            if (overlapsAny(ranges, header.firstPoint, header.lastPoint)) {
                // The cache check must fail, so the file need not stay open: an index listing
                // one file many times would otherwise hold a read buffer for every listing.
                stream.reset();
            } else {
                ranges.emplace(header.firstPoint, header.lastPoint);
            }
            // The entry is added even when its stream was dropped, because checkPathsCache needs
            // to see the overlapping range to refuse it. stream is empty after this line.
            w_.addPathsEntry(cacheEntry(header, std::move(stream)));
            note(path, [&] {
                return QString(
                           "Build binary cache: Cache path data from: %1. TxID: %2, RxID: "
                           "%3, start/stop pts: %4, %5")
                    .arg(listedName(entry.fileName), unsignedText(w_.txSetId_),
                         unsignedText(w_.rxSetId_), unsignedText(header.firstPoint),
                         unsignedText(header.lastPoint));
            });
        } else if (entry.typeChar == 't' || entry.typeChar == 'm') {
            // Read so that a damaged file shows; nothing of it is kept.
            readTimeSeriesPathsHeader(*stream);
        }
        // An entry of any other type is passed over: nothing of it is cached.
    }
    return true;
}

// The pair's entries; of a single-point side given by its point, only that point's.
const std::vector<size_t>& CacheFromIndexFile::pairEntries() const {
    const PathEntryIndex& entries = w_.load_->pathEntries();
    // A point of -1 means that no single point was asked for, and the entries of the whole pair
    // are used. For PointToSet with txPoint_ 2, only the entries filed under point 2 are opened,
    // so the continuity check does not mix the receiver ranges of different transmitter points.
    if (w_.pathKind_ == PathKind::PointToSet && w_.txPoint_ != -1) {
        return entries.of(w_.txSetId_, w_.rxSetId_, w_.txPoint_);
    }
    if (w_.pathKind_ == PathKind::ManyToPoint && w_.rxPoint_ != -1) {
        return entries.of(w_.txSetId_, w_.rxSetId_, w_.rxPoint_);
    }
    return entries.of(w_.txSetId_, w_.rxSetId_);
}

// Turns the verdict of w_.checkPathsCache into a message and a reason. The callback is how the
// check hands out the two numbers of a junction, which the verdict alone does not carry.
bool CacheFromIndexFile::checkPathsCacheReporting() {
    const auto reportJunction = [this](uint32_t from, uint32_t to) {
        note(w_.indexPath_, [&] {
            return QString("Info: buildCacheFromIndexFile() cache: jumps from %1 to %2")
                .arg(unsignedText(from), unsignedText(to));
        });
    };
    uint32_t gapFrom = 0;
    uint32_t gapTo = 0;
    const auto onJunction = [&](uint32_t from, uint32_t to) {
        // Each junction is noted as it comes, but only the latest pair of numbers is kept for the
        // failure message.
        reportJunction(from, to);
        gapFrom = from;
        gapTo = to;
    };
    switch (w_.checkPathsCache(onJunction)) {
        case BinaryOutputFileWrapper::CacheCheck::Continuous:
            return true;
        case BinaryOutputFileWrapper::CacheCheck::Empty:
            return w_.fail(DiagnosticKind::Error,
                           "Error: buildCacheFromIndexFile() No cached path data", w_.indexPath_,
                           "lists no stationary path results file for txSet " +
                               setText(w_.txSetId_) + " and rxSet " + setText(w_.rxSetId_));
        case BinaryOutputFileWrapper::CacheCheck::NotFromZero:
            return w_.fail(DiagnosticKind::Error,
                           "Error: buildCacheFromIndexFile() paths cache does not start at 0",
                           w_.indexPath_,
                           "the path results of the pair start at receiver point " +
                               std::to_string(w_.pathsCache_.front().firstPoint) + ", not 0");
        case BinaryOutputFileWrapper::CacheCheck::Gap:
            return w_.fail(DiagnosticKind::Error,
                           QString("Error: buildCacheFromIndexFile() cache not continuous: jumps "
                                   "from %1 to %2")
                               .arg(unsignedText(gapFrom), unsignedText(gapTo)),
                           w_.indexPath_, gapReason(gapFrom, gapTo));
    }
    // For a value outside the enumerators, which counts as a failed check.
    return false;
}

}  // namespace tarvix::binary
