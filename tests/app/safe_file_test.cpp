// Replacing a file whole: what a link, a non-regular name, a failed write and a concurrent reader
// see.
#include <fnmatch.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/output/SafeFile.h"
#include "support/ExportModel.h"
#include "support/TestFiles.h"

namespace {

using rayfold::replaceFile;
using rayfold::test::readText;

namespace fs = std::filesystem;

// Gives the tests a directory's exact contents, a short way to save text, and a child process for
// changes that a test could not undo in itself.
class SafeFileTest : public rayfold::test::TempDirTest {
  protected:
    // The iterator skips only "." and "..", so a hidden temporary file left behind shows up in the
    // result. A set is used because the listing order is unspecified.
    std::set<std::string> namesIn(const std::string& directory) const {
        std::set<std::string> names;
        for (const auto& item : fs::directory_iterator(directory)) {
            names.insert(item.path().filename().string());
        }
        return names;
    }

    // The name is relative to the test's temporary directory, while replaceFile is given full
    // paths.
    void write(const std::string& name, const std::string& text) const {
        save(name, std::vector<uint8_t>(text.begin(), text.end()));
    }

    // body's result, run in a child process (as an unprivileged user when asked and this runs
    // as root), so that limits and identities do not leak into the test process.
    static std::string inChild(const std::function<std::string()>& body, bool unprivileged) {
        // The pipe brings the body's text back, since memory written after the fork is not shared
        // with the parent.
        int channel[2];
        if (::pipe(channel) != 0) {
            return "no pipe";
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(channel[0]);
            // The group has to change first: once the user is no longer root, the process may not
            // change its group.
            if (unprivileged && ::geteuid() == 0 &&
                (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
                ::_exit(2);
            }
            // The child leaves through _exit, so it neither runs the test program's exit handlers
            // nor flushes output buffers copied by the fork.
            const std::string result = body();
            const ssize_t sent = ::write(channel[1], result.data(), result.size());
            ::_exit(sent == static_cast<ssize_t>(result.size()) ? 0 : 3);
        }
        ::close(channel[1]);
        std::string result;
        char buffer[256];
        ssize_t got = 0;
        // Reading ends only when no write end is open, which is why the parent closes its own
        // beforehand. Waiting for the child before reading could block both, if the result were
        // larger than the pipe holds.
        while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0) {
            result.append(buffer, static_cast<size_t>(got));
        }
        ::close(channel[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child killed by a signal or ending with a nonzero code yields this text, which matches
        // no expected reason and so fails the caller's check. The number is the raw wait status:
        // on Linux, exit code 2 reads as 512.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            return "child ended with status " + std::to_string(status);
        }
        return result;
    }
};

// Writing through the name in place would change keep.txt by way of the first two links and create
// created.txt by way of the third. Each case has its own results directory, so the name holds
// nothing but the link.
TEST_F(SafeFileTest, ALinkAtTheNameIsReplacedNeverFollowed) {
    const std::string outside = makeDir("outside");
    write("outside/keep.txt", "precious");
    const struct {
        const char* name;
        std::function<void(const std::string& at)> place;
        const char* target;
    } cases[] = {
        {"symbolic link to a file",
         [&](const std::string& at) { fs::create_symlink(outside + "/keep.txt", at); }, "keep.txt"},
        {"hard link to a file",
         [&](const std::string& at) { fs::create_hard_link(outside + "/keep.txt", at); },
         "keep.txt"},
        {"dangling symbolic link",
         [&](const std::string& at) { fs::create_symlink(outside + "/created.txt", at); },
         "created.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string results = makeDir(std::string("results-") + c.name);
        const std::string csv = results + "/a.csv";
        c.place(csv);
        EXPECT_EQ(replaceFile(csv, "new rows\n"), "");
        // symlink_status does not follow links, so a link still standing at the name would be seen
        // as one.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(csv)));
        EXPECT_EQ(readText(csv), "new rows\n");
        EXPECT_EQ(namesIn(results), std::set<std::string>{"a.csv"});
    }
    // Checked after all the cases: the outside file keeps its text, and nothing was created at the
    // dangling link's target.
    EXPECT_EQ(readText(outside + "/keep.txt"), "precious");
    EXPECT_EQ(namesIn(outside), std::set<std::string>{"keep.txt"});
}

TEST_F(SafeFileTest, ADirectoryFifoOrSocketAtTheNameIsLeftAlone) {
    const std::string results = makeDir("results");
    fs::create_directory(results + "/dir.csv");
    ASSERT_EQ(::mkfifo((results + "/fifo.csv").c_str(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    // Zeroed because copy adds no terminator; the strict size check below leaves room for the
    // final zero byte.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = results + "/socket.csv";
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    // Binding is what creates the socket's entry in the directory.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const struct {
        const char* name;
        const char* reason;
        fs::file_type type;
    } cases[] = {
        {"dir.csv", "is a directory", fs::file_type::directory},
        {"fifo.csv", "is a FIFO", fs::file_type::fifo},
        {"socket.csv", "is a socket", fs::file_type::socket},
    };
    for (const auto& c : cases) {
        const std::string at = results + "/" + c.name;
        EXPECT_EQ(replaceFile(at, "rows\n"), c.reason) << c.name;
        EXPECT_EQ(fs::symlink_status(at).type(), c.type) << c.name;
    }
    ::close(sock);
    // Closing a socket does not remove its name, so all three entries must remain, with no
    // temporary file beside them.
    EXPECT_EQ(namesIn(results), (std::set<std::string>{"dir.csv", "fifo.csv", "socket.csv"}));
}

// A file size limit (a quota, a full disk) must fail the write, not kill the process, and leave
// the name as it was: the earlier file, or no file where there was none.
TEST_F(SafeFileTest, AWriteBeyondTheSizeLimitLeavesTheNameAsItWas) {
    const std::string results = makeDir("results");
    write("results/a.csv", "earlier rows\n");
    for (const char* name : {"a.csv", "new.csv"}) {
        SCOPED_TRACE(name);
        const std::string csv = results + "/" + name;
        const std::string reason = inChild(
            [&] {
                // By default the signal sent for passing the size limit ends the process. With it
                // ignored, the write returns an error whose text becomes the reason.
                rayfold::ignoreFileSizeSignal();
                // Soft and hard limit are both 1000 bytes, which the 5000 written pass. An
                // unprivileged process cannot raise a lowered hard limit again, so this belongs in
                // the child. The limit covers files, not the pipe that carries the result back.
                const rlimit limit{1000, 1000};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                return replaceFile(csv, std::string(5000, 'x'));
            },
            false);
        EXPECT_EQ(reason, "File too large");
        EXPECT_EQ(namesIn(results), std::set<std::string>{"a.csv"});
    }
    EXPECT_EQ(readText(results + "/a.csv"), "earlier rows\n");
}

TEST_F(SafeFileTest, AReadOnlyDirectoryLeavesTheNameAsItWas) {
    const std::string results = makeDir("results");
    write("results/a.csv", "earlier rows\n");
    // The unprivileged user must reach the directory but not write into it.
    fs::permissions(dir_, fs::perms(0755));
    // Everyone may list and enter the directory but not write to it, so no entry can be made or
    // renamed there. Root would not be held by this, hence the unprivileged child.
    fs::permissions(results, fs::perms(0555));
    for (const char* name : {"a.csv", "new.csv"}) {
        SCOPED_TRACE(name);
        const std::string csv = results + "/" + name;
        EXPECT_EQ(inChild([&] { return replaceFile(csv, "new rows\n"); }, true),
                  "Permission denied");
        EXPECT_EQ(namesIn(results), std::set<std::string>{"a.csv"});
    }
    fs::permissions(results, fs::perms(0755));
    EXPECT_EQ(readText(results + "/a.csv"), "earlier rows\n");
}

// A new file and a replaced one alike: the bytes, a regular file of one name, and the mode the
// process's umask leaves of 0666.
TEST_F(SafeFileTest, ANewFileIsMadeAsAReplacedOne) {
    const std::string results = makeDir("results");
    write("results/old.csv", "earlier rows\n");
    // A known mask makes the expected mode exact: 0666 without the bits of 022 is 0644. The mask
    // belongs to the whole process, so the earlier one is put back after the loop.
    const mode_t mask = ::umask(022);
    for (const char* name : {"old.csv", "new.csv"}) {
        SCOPED_TRACE(name);
        const std::string csv = results + "/" + name;
        EXPECT_EQ(replaceFile(csv, "rows\n"), "");
        EXPECT_EQ(readText(csv), "rows\n");
        struct stat info {};
        ASSERT_EQ(::lstat(csv.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        // A count of 1 shows that no second name, such as a temporary one, still refers to the
        // file.
        EXPECT_EQ(info.st_nlink, 1u);
        EXPECT_EQ(info.st_mode & 0777, 0644u);
    }
    ::umask(mask);
    EXPECT_EQ(namesIn(results), (std::set<std::string>{"new.csv", "old.csv"}));
}

TEST_F(SafeFileTest, TheTemporaryFileMatchesNoResultPatternAndGoesWithAnUncommittedWrite) {
    const std::string results = makeDir("results");
    const std::string csv = results + "/cir.txSet001.txPt001.rxSet002.rxPt001.txEl001.csv";
    {
        // Nothing commits this file, so leaving the block destroys it with the write unfinished,
        // and that must remove the temporary file.
        rayfold::SafeFile file(csv);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("half"));
        const fs::path temporary(file.temporaryPath());
        // A rename cannot cross file systems, and a temporary file in the target's own directory
        // stays on the same one.
        EXPECT_EQ(temporary.parent_path(), fs::path(results));
        EXPECT_TRUE(fs::is_regular_file(temporary));
        const std::string name = temporary.filename().string();
        EXPECT_EQ(name[0], '.');  // hidden from listings and the shell's "*"
        // Without FNM_PERIOD, "*" also matches a leading dot, so being hidden is not enough here:
        // the ending of the name must differ from each pattern too.
        for (const char* pattern : {"*.csv", "*.bin.idx", "*.p2m"}) {
            EXPECT_NE(::fnmatch(pattern, name.c_str(), FNM_CASEFOLD), 0) << name;
        }
        EXPECT_FALSE(fs::exists(csv));
    }
    EXPECT_TRUE(namesIn(results).empty());
}

// A reader beside the writer of new files sees no file or the whole one, never a part.
TEST_F(SafeFileTest, AConcurrentReaderNeverSeesAPartialNewFile) {
    const std::string results = makeDir("results");
    const std::string bytes(256 * 1024, 'n');
    constexpr int kFiles = 100;
    const auto pathOf = [&](int k) { return results + "/f" + std::to_string(k) + ".csv"; };
    // Raised only after a replacement has returned, so a value above k means that file k is
    // complete.
    std::atomic<int> written{0};
    std::thread writer([&] {
        for (int k = 0; k < kFiles; ++k) {
            EXPECT_EQ(replaceFile(pathOf(k), bytes), "");
            ++written;
        }
    });
    size_t partial = 0;
    for (int k = 0; k < kFiles;) {
        // An empty file counts as a part: only a missing one is no file.
        std::ifstream file(pathOf(k), std::ios::binary);
        if (file.is_open()) {
            partial += std::string(std::istreambuf_iterator<char>(file), {}) != bytes;
        }
        // Stays on file k until it is complete, then moves on. With k at 3 and written at 3 the
        // same name is opened again; once written reaches 4, k becomes 4.
        k += written > k;
    }
    writer.join();
    EXPECT_EQ(partial, 0u);
}

// A reader beside the writer sees the earlier file or the new one, whole, never a part.
TEST_F(SafeFileTest, AConcurrentReaderNeverSeesAPartialFile) {
    const std::string csv = makeDir("results") + "/a.csv";
    // The versions differ in both letter and length, so a cut, empty or mixed read equals neither
    // of them.
    const std::string versions[2] = {std::string(256 * 1024, 'a'), std::string(200 * 1024, 'b')};
    // Written before the thread starts, so that the first read already has a whole file to find.
    ASSERT_EQ(replaceFile(csv, versions[0]), "");
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int k = 1; k <= 200; ++k) {
            // Odd rounds write the b version and even ones the a version, so each replacement
            // changes the contents.
            EXPECT_EQ(replaceFile(csv, versions[k % 2]), "");
        }
        done = true;
    });
    size_t reads = 0;
    size_t partial = 0;
    while (!done) {
        const std::string seen = readText(csv);
        partial += seen != versions[0] && seen != versions[1];
        ++reads;
    }
    writer.join();
    // Without a single read, the count of partial ones would be 0 and prove nothing.
    EXPECT_GT(reads, 0u);
    EXPECT_EQ(partial, 0u);
}

}  // namespace
