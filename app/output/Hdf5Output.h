#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "app/output/Hdf5ChunkWriter.h"
#include "app/output/Hdf5FileDescription.h"
#include "app/output/Hdf5Handle.h"
#include "app/output/Hdf5PairOutput.h"
#include "app/output/OutputForm.h"

namespace rayfold {

// The paths of one results directory as one HDF5 file, "paths.h5": one group per pair, the
// path rows as columns, the combinations as slices of them. Written under a temporary name in
// the same directory and renamed over paths.h5 by commit(); until then, and whenever anything
// failed, paths.h5 is left as it was and the temporary file is removed.
class Hdf5Output : public OutputForm {
  public:
    static constexpr const char* kFileName = "paths.h5";
    static constexpr const char* kSchema = "rayfold-paths/1";

    // directory: local 8-bit path of an existing directory.
    Hdf5Output(std::string directory, Hdf5FileDescription description, unsigned threads = 1);
    ~Hdf5Output() override;
    Hdf5Output(const Hdf5Output&) = delete;
    Hdf5Output& operator=(const Hdf5Output&) = delete;

    // Creates the temporary file and writes the root attributes.
    bool open();
    bool beginPair(const PairDescription& pair, const LocalPosition& txPosition) override;
    void receiverPosition(uint32_t rxPoint, const LocalPosition& position) override;
    bool writeCombination(const Combination& combination,
                          std::span<const PathRecord> records) override;
    bool writeHeld(const HeldRows& rows) override;
    bool endPair() override;
    // Closes the file and renames it over paths.h5; false (and no file) after any failure.
    bool commit();

    // A form of its own for one pair of the open file, to walk on another thread while this
    // one or others walk other pairs; its failure is told back by pairFailed.
    std::unique_ptr<Hdf5PairOutput> pairOutput();
    void pairFailed(const std::string& why) { fail(why); }

    std::string filePath() const;
    // Why the first failure happened, in plain words; empty while all went well.
    const std::string& failure() const { return failure_; }

  private:
    bool fail(std::string why);
    bool failedPair();
    bool abandon(std::string why);
    bool createTemporaryFile();
    bool closeFile();
    void closeDiscarded();
    void discard();

    std::string directory_;
    Hdf5FileDescription description_;
    std::string temporaryPath_;
    int descriptor_ = -1;     // keeps the temporary file's identity until the rename
    Hdf5ChunkWriter writer_;  // before the file and the pair: they close first
    Hdf5Handle file_;
    std::optional<Hdf5PairOutput> pairs_;  // the pairs walked through this form itself
    std::string failure_;
    bool committed_ = false;
};

}  // namespace rayfold
