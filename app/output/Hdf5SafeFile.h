#pragma once

#include <string>

#include <hdf5.h>

#include "app/output/Hdf5Handle.h"
#include "app/output/SafeFile.h"

namespace rayfold {

// An HDF5 file that replaces its target as a whole, by SafeFile's rules: written under a
// temporary name beside it (the earliest file format, so that old readers open it) and renamed
// over it by commit(). Until then, and whenever anything failed, the target is left as it was
// and the temporary file is removed.
class Hdf5SafeFile {
  public:
    explicit Hdf5SafeFile(std::string targetPath);
    ~Hdf5SafeFile();
    Hdf5SafeFile(const Hdf5SafeFile&) = delete;
    Hdf5SafeFile& operator=(const Hdf5SafeFile&) = delete;

    bool open();
    // The open file; invalid before open() and after commit() or a failure.
    hid_t get() const { return file_.get(); }
    // Closes the file, syncs it and renames it over the target; false (and no file) after any
    // failure.
    bool commit();

    const std::string& targetPath() const { return safe_.targetPath(); }
    // Why the first failure happened, in plain words; empty while all went well.
    const std::string& failure() const { return failure_; }

  private:
    bool fail(std::string why);
    bool closeFile();
    void closeDiscarded();

    SafeFile safe_;
    Hdf5Handle file_;
    std::string temporaryPath_;
    std::string failure_;
};

}  // namespace rayfold
