#pragma once

#include <dirent.h>

#include <memory>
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
    // Removes the entries named (files, or folders with what they hold): for a target that
    // knows what it left, which then need not list the directory again.
    void remove(const std::set<std::string>& names) const;

  private:
    std::string path_;
    // Open for the directory's life: listing it is then a rewind, not an open and a buffer
    // allocated and freed on every execution.
    std::unique_ptr<DIR, int (*)(DIR*)> listing_{nullptr, ::closedir};
};

// Writes bytes to path; aborts on failure, since the fuzzer cannot go on without its input.
void writeWholeFile(const std::string& path, const void* data, size_t size);
// The bytes of the file at path; empty when it cannot be read.
std::string readWholeFile(const std::string& path);

}  // namespace rayfold::fuzz
