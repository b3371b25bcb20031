#pragma once

#include <memory>
#include <string>

#include "app/output/ChannelGrid.h"
#include "app/output/ChannelsPairOutput.h"
#include "app/output/Hdf5FileDescription.h"
#include "app/output/Hdf5SafeFile.h"

namespace rayfold {

// The frequency responses of one results directory as one HDF5 file, "channels.h5": one group
// per pair, each pair walked through a form of its own (pairOutput). Written under a temporary
// name and renamed over channels.h5 by commit(); until then, and whenever anything failed,
// channels.h5 is left as it was.
class ChannelsOutput {
  public:
    static constexpr const char* kFileName = "channels.h5";
    static constexpr const char* kSchema = "rayfold-channels/1";

    // directory: local 8-bit path of an existing directory.
    ChannelsOutput(const std::string& directory, Hdf5FileDescription description, ChannelGrid grid);

    // Creates the temporary file and writes the root attributes.
    bool open();
    // A form for one pair of the open file; its failure is told back by pairFailed.
    std::unique_ptr<ChannelsPairOutput> pairOutput(PairReaders readers, unsigned threads);
    void pairFailed(const std::string& why);
    // Closes the file and renames it over channels.h5; false (and no file) after any failure.
    bool commit();

    const std::string& filePath() const { return file_.targetPath(); }
    // Why the first failure happened, in plain words; empty while all went well.
    const std::string& failure() const;

  private:
    Hdf5FileDescription description_;
    ChannelGrid grid_;
    Hdf5SafeFile file_;
    std::string failure_;
};

}  // namespace rayfold
