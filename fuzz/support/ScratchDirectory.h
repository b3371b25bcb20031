#pragma once

#include <set>
#include <string>
#include <string_view>

namespace rayfold::fuzz {

// A directory of this process on tmpfs, for readers that open files by name: a RAM-backed
// folder keeps each execution's writes and opens cheap. Removed with everything in it when the
// object goes (a normal fuzzer exit); a run that crashed leaves its directory behind, so the
// constructor first removes those of processes that no longer exist.
class ScratchDirectory {
  public:
    // target: a short name that tells the directories of one target apart.
    explicit ScratchDirectory(std::string_view target);
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& path() const { return path_; }
    std::string pathOf(std::string_view name) const;
    // The names of its entries.
    std::set<std::string> names() const;
    // Removes every entry, leaving the directory itself.
    void clear() const;
    // Removes every entry but those named, which the next input will overwrite: a file
    // truncated and written again costs the file system less than one removed and created.
    void keepOnly(const std::set<std::string>& names) const;

  private:
    std::string path_;
};

// Writes bytes to path; aborts on failure, since the fuzzer cannot go on without its input.
void writeWholeFile(const std::string& path, const void* data, size_t size);
// The bytes of the file at path; empty when it cannot be read.
std::string readWholeFile(const std::string& path);

}  // namespace rayfold::fuzz
