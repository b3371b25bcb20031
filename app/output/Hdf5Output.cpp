/*
 * Writes a results directory's paths into a temporary HDF5 file and puts it in place with a
 * rename. open() must succeed first; pairs are then passed on to an inner Hdf5PairOutput, or to
 * further ones from pairOutput(), which share the file and the chunk writer. commit() closes,
 * checks, syncs and renames, in that order. The first failure is kept in failure_ and makes
 * commit() discard the file, as does destruction without a commit.
 */
#include "app/output/Hdf5Output.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "app/output/Hdf5Attributes.h"
#include "app/output/Hdf5FileGuards.h"

namespace rayfold {

namespace {

std::string systemReason(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

}  // namespace

Hdf5Output::Hdf5Output(std::string directory, Hdf5FileDescription description, unsigned threads)
    : directory_(std::move(directory)), description_(std::move(description)), writer_(threads) {}

Hdf5Output::~Hdf5Output() {
    if (!committed_) {
        discard();
    }
    // Closed only after discard(), which compares the temporary name with this descriptor before
    // unlinking.
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

std::string Hdf5Output::filePath() const {
    return directory_ + "/" + kFileName;
}

bool Hdf5Output::fail(std::string why) {
    if (failure_.empty()) {
        failure_ = std::move(why);
    }
    return false;
}

// Created here, exclusively and without following a link, so that HDF5 then opens a file that
// is ours; the descriptor lets commit() check that it still is.
bool Hdf5Output::createTemporaryFile() {
    // An empty name (a directory that vanished before its canonical path was taken) is not "/".
    if (directory_.empty()) {
        return fail("the results directory no longer exists");
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = directory_ + "/." + kFileName + "." + std::to_string(::getpid()) +
                                 "." + std::to_string(attempt);
        descriptor_ =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor_ >= 0) {
            temporaryPath_ = path;
            writer_.writeBackTo(descriptor_);
            return true;
        }
        // Only a name already taken is worth another attempt: process 4321 tries .paths.h5.4321.0,
        // then .paths.h5.4321.1, up to .99.
        if (errno != EEXIST) {
            return fail(systemReason("cannot create a file in " + directory_));
        }
    }
    return fail("cannot create a file in " + directory_ + ": every temporary name is taken");
}

bool Hdf5Output::open() {
    // Failures are reported by outcome; HDF5's own error stack would only repeat them.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    if (!createTemporaryFile()) {
        return false;
    }
    // With the strong degree, closing the file also closes objects still open in it, so that HDF5
    // holds nothing of it when commit() renames.
    const Hdf5Handle access(H5Pcreate(H5P_FILE_ACCESS), H5Pclose);
    if (!access || H5Pset_fclose_degree(access.get(), H5F_CLOSE_STRONG) < 0) {
        return fail("cannot set up the HDF5 library");
    }
    // H5F_ACC_TRUNC empties the existing file in place, so its inode stays the one descriptor_
    // refers to.
    file_ = Hdf5Handle(H5Fcreate(temporaryPath_.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, access.get()),
                       H5Fclose);
    if (!file_ || !writeRootAttributes(file_.get(), kSchema, description_)) {
        return fail("cannot write an HDF5 file in " + directory_);
    }
    pairs_.emplace(file_.get(), writer_);
    return true;
}

// The returned form refers to this object's file and writer, so it must not outlive them; before
// open() it gets an invalid identifier and its beginPair fails.
std::unique_ptr<Hdf5PairOutput> Hdf5Output::pairOutput() {
    return std::make_unique<Hdf5PairOutput>(file_ ? file_.get() : H5I_INVALID_HID, writer_);
}

bool Hdf5Output::beginPair(const PairDescription& pair, const LocalPosition& txPosition) {
    return (pairs_ && pairs_->beginPair(pair, txPosition)) || failedPair();
}

void Hdf5Output::receiverPosition(uint32_t rxPoint, const LocalPosition& position) {
    if (pairs_) {
        pairs_->receiverPosition(rxPoint, position);
    }
}

bool Hdf5Output::writeCombination(const Combination& combination,
                                  std::span<const PathRecord> records) {
    return (pairs_ && pairs_->writeCombination(combination, records)) || failedPair();
}

bool Hdf5Output::writeHeld(const HeldRows& rows) {
    return (pairs_ && pairs_->writeHeld(rows)) || failedPair();
}

bool Hdf5Output::endPair() {
    return (pairs_ && pairs_->endPair()) || failedPair();
}

bool Hdf5Output::failedPair() {
    return fail(pairs_ ? pairs_->failure() : "the HDF5 file is not ready for a new pair");
}

bool Hdf5Output::abandon(std::string why) {
    fail(std::move(why));
    discard();
    return false;
}

bool Hdf5Output::commit() {
    // A pair still open has not been through close(), so its buffered rows are not yet in the
    // file.
    if (!failure_.empty() || !file_ || (pairs_ && pairs_->pairOpen())) {
        return abandon("the HDF5 file is incomplete");
    }
    if (!closeFile()) {
        return abandon("cannot write the HDF5 file (is the disk full?)");
    }
    if (!namesOpenFile(temporaryPath_, descriptor_)) {
        return abandon("the temporary file " + temporaryPath_ + " was replaced while written");
    }
    // Synced before the rename, so that a crash cannot leave paths.h5 naming a file whose data
    // never reached the disk.
    if (::fdatasync(descriptor_) != 0) {
        return abandon(systemReason("cannot write " + temporaryPath_));
    }
    // rename replaces whatever is named paths.h5, a link included, without following it.
    if (::rename(temporaryPath_.c_str(), filePath().c_str()) != 0) {
        return abandon(systemReason("cannot rename the HDF5 file to " + filePath()));
    }
    committed_ = true;
    return true;
}

bool Hdf5Output::closeFile() {
    // A flush shows a full disk while the identifier is still open and its writes can be diverted;
    // file_.close() gives the identifier up even when closing fails.
    if (H5Fflush(file_.get(), H5F_SCOPE_LOCAL) < 0) {
        closeDiscarded();
        return false;
    }
    return file_.close();
}

// The pair's datasets close into memory too; the temporary file's space is freed at once.
void Hdf5Output::closeDiscarded() {
    // Must come before the pair is dropped and the file closed, since both can still write.
    divertWritesToMemory(file_.get());
    if (pairs_) {
        pairs_->abandonPair();
    }
    file_.close();
}

void Hdf5Output::discard() {
    closeDiscarded();
    if (!temporaryPath_.empty() && namesOpenFile(temporaryPath_, descriptor_)) {
        ::unlink(temporaryPath_.c_str());
    }
    // With the name cleared, the destructor's discard() after an abandon() unlinks nothing.
    temporaryPath_.clear();
}

}  // namespace rayfold
