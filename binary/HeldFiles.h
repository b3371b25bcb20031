#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tarvix::binary {

class BinaryStream;

// The files of a results directory held in memory, by their absolute local 8-bit paths: for a
// caller that has a directory's bytes and no reason to lay them on disk. A reader given them
// opens nothing on disk: a path not held is a file that does not exist.
class HeldFiles {
  public:
    void add(std::string path, std::vector<uint8_t> bytes);
    // Null when the path is not held.
    const std::vector<uint8_t>* find(const std::string& path) const;
    // The names of the files held directly in folder (an absolute path, no trailing "/").
    std::vector<std::string> namesIn(const std::string& folder) const;

  private:
    std::map<std::string, std::vector<uint8_t>, std::less<>> files_;
};

// Opens path for reading in stream: from held when given (a path it does not hold fails as a
// missing file does), else from disk.
void openForReading(BinaryStream& stream, const std::string& path, const HeldFiles* held);

}  // namespace tarvix::binary
