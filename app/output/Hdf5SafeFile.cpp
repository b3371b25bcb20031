/*
 * Lets a caller fill an HDF5 file that replaces its target only when commit() succeeds. safe_
 * creates, names and renames the temporary file, and HDF5 opens it by name in open(). commit()
 * closes the file, checks that the name is still the same file, syncs and then renames.
 */
#include "app/output/Hdf5SafeFile.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <unistd.h>

#include "app/output/Hdf5FileGuards.h"

namespace rayfold {

Hdf5SafeFile::Hdf5SafeFile(std::string targetPath) : safe_(std::move(targetPath)) {}

Hdf5SafeFile::~Hdf5SafeFile() {
    // The temporary file itself goes with safe_.
    closeDiscarded();
}

bool Hdf5SafeFile::fail(std::string why) {
    if (failure_.empty()) {
        failure_ = std::move(why);
    }
    return false;
}

bool Hdf5SafeFile::open() {
    // Failures are reported by outcome; HDF5's own error stack would only repeat them.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    if (!safe_.open()) {
        return fail("cannot create a file beside " + targetPath() + ": " + safe_.failure());
    }
    temporaryPath_ = safe_.temporaryPath();
    // With the strong degree, closing the file also closes objects a caller left open in it, which
    // could otherwise keep it open past commit().
    const Hdf5Handle access(H5Pcreate(H5P_FILE_ACCESS), H5Pclose);
    if (!access || H5Pset_fclose_degree(access.get(), H5F_CLOSE_STRONG) < 0) {
        return fail("cannot set up the HDF5 library");
    }
    // SafeFile created the file exclusively and without following a link; HDF5 opens that file.
    file_ = Hdf5Handle(H5Fcreate(temporaryPath_.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, access.get()),
                       H5Fclose);
    return file_ || fail("cannot write an HDF5 file at " + temporaryPath_);
}

bool Hdf5SafeFile::commit() {
    if (!failure_.empty() || !file_) {
        closeDiscarded();
        return fail("the HDF5 file is incomplete");
    }
    if (!closeFile()) {
        return fail("cannot write the HDF5 file (is the disk full?)");
    }
    if (!namesOpenFile(temporaryPath_, safe_.descriptor())) {
        return fail("the temporary file " + temporaryPath_ + " was replaced while written");
    }
    // safe_ has a descriptor of its own, still usable after HDF5 closed the file; the data is
    // synced through it before the name changes.
    if (::fdatasync(safe_.descriptor()) != 0) {
        return fail("cannot write " + temporaryPath_ + ": " + std::strerror(errno));
    }
    if (!safe_.commit()) {
        return fail("cannot rename the HDF5 file to " + targetPath() + ": " + safe_.failure());
    }
    return true;
}

bool Hdf5SafeFile::closeFile() {
    if (H5Fflush(file_.get(), H5F_SCOPE_LOCAL) < 0) {
        closeDiscarded();
        return false;
    }
    return file_.close();
}

// With no open file both steps do nothing, so the destructor may call this after a commit,
// successful or not.
void Hdf5SafeFile::closeDiscarded() {
    divertWritesToMemory(file_.get());
    file_.close();
}

}  // namespace rayfold
