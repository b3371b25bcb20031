/*
 * Two helpers for an HDF5 file written under a temporary name: one swaps what its descriptor
 * refers to, the other compares a path with a descriptor.
 */
#include "app/output/Hdf5FileGuards.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rayfold {

void divertWritesToMemory(hid_t file) {
    void* handle = nullptr;
    if (file >= 0 && H5Fget_vfd_handle(file, H5P_DEFAULT, &handle) >= 0 && handle != nullptr) {
        // dup3 puts the memory file under the descriptor number HDF5 already holds, so HDF5 goes
        // on writing to that number.
        const int sink = ::memfd_create("discarded.h5", MFD_CLOEXEC);
        if (sink >= 0) {
            ::dup3(sink, *static_cast<int*>(handle), O_CLOEXEC);
            ::close(sink);
        }
    }
}

bool namesOpenFile(const std::string& path, int descriptor) {
    struct stat opened {};
    struct stat named {};
    // lstat does not follow a symbolic link, so one placed at path fails the S_ISREG test.
    return ::fstat(descriptor, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           S_ISREG(named.st_mode) && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace rayfold
