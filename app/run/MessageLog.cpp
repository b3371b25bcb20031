/*
 * Stores messages as a run of packed bytes and tells them again in the same order. An entry is a
 * tag, then one text for a line or two for a reason. Entries gather in buffer_ and move to a
 * temporary file when it grows large, so the file holds the older ones and a replay starts there.
 * Replaying removes nothing, so a log can be told more than once.
 */
#include "app/run/MessageLog.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace rayfold {

namespace {

constexpr size_t kKeptInMemory = 256 * 1024;
// Shares one byte with the MessageKind values, so no kind may have the value of 'R', or its lines
// would be read as reasons.
constexpr char kReasonTag = 'R';

// The length comes first, so a text may hold any byte, line feeds included: "abc" takes 4 + 3 = 7
// bytes. The length is in the machine's own byte order, which is enough as the same process reads
// it back.
void appendText(std::string& out, std::string_view text) {
    const auto size = static_cast<uint32_t>(text.size());
    char length[sizeof size];
    std::memcpy(length, &size, sizeof size);
    out.append(length, sizeof size);
    out.append(text);
}

// Cuts one text off the front of entries. The result points into the same memory, so it is good
// only while the buffer is unchanged.
std::string_view takeText(std::string_view& entries) {
    uint32_t size = 0;
    std::memcpy(&size, entries.data(), sizeof size);
    const std::string_view text = entries.substr(sizeof size, size);
    entries.remove_prefix(sizeof size + size);
    return text;
}

}  // namespace

void MessageLog::line(MessageKind kind, std::string_view text) {
    append(static_cast<char>(kind), text, {});
}

void MessageLog::reason(std::string_view path, std::string_view why) {
    append(kReasonTag, path, why);
}

void MessageLog::append(char tag, std::string_view first, std::string_view second) {
    buffer_ += tag;
    appendText(buffer_, first);
    if (tag == kReasonTag) {
        appendText(buffer_, second);
    }
    // Checked after a whole entry is in, so a spill never starts in the middle of one. After a
    // failed spill no other is tried, and the buffer grows instead.
    if (buffer_.size() > kKeptInMemory && !spillFailed_) {
        spill();
    }
}

void MessageLog::spill() {
    if (!file_) {
        file_.reset(std::tmpfile());
    }
    if (!file_ || std::fwrite(buffer_.data(), 1, buffer_.size(), file_.get()) != buffer_.size()) {
        // Memory, then: a log that cannot be kept whole would lose lines.
        spillFailed_ = true;
        return;
    }
    spilled_ = true;
    buffer_.clear();
}

void MessageLog::tell(std::string_view entries, RunMessages& messages) {
    while (!entries.empty()) {
        const char tag = entries.front();
        entries.remove_prefix(1);
        const std::string_view first = takeText(entries);
        if (tag == kReasonTag) {
            // The second text can be taken only after the first, since each call moves entries
            // forward.
            messages.reason(first, takeText(entries));
        } else {
            messages.line(static_cast<MessageKind>(tag), first);
        }
    }
}

void MessageLog::replayTo(RunMessages& messages) const {
    if (spilled_) {
        tellFile(messages);
    }
    tell(buffer_, messages);
}

// Entry by entry, so that reading back costs no more memory than the longest line.
void MessageLog::tellFile(RunMessages& messages) const {
    std::FILE* file = file_.get();
    // A stream that was last written to must be flushed or repositioned before it is read.
    std::fflush(file);
    std::rewind(file);
    std::string first;
    std::string second;
    const auto readText = [file](std::string& text) {
        uint32_t size = 0;
        if (std::fread(&size, sizeof size, 1, file) != 1) {
            return false;
        }
        // Both strings are reused from entry to entry, so they grow to the longest text and then
        // seldom allocate.
        text.resize(size);
        return size == 0 || std::fread(text.data(), 1, size, file) == size;
    };
    // The end of the file is expected only where a tag would stand. Inside an entry it means that
    // messages are lost, and that throws.
    for (int tag = std::fgetc(file); tag != EOF; tag = std::fgetc(file)) {
        if (!readText(first) || (tag == kReasonTag && !readText(second))) {
            throw std::runtime_error("a temporary file of the run's lines cannot be read back");
        }
        if (tag == kReasonTag) {
            messages.reason(first, second);
        } else {
            messages.line(static_cast<MessageKind>(tag), first);
        }
    }
    // Later entries are appended after what is there.
    std::fseek(file, 0, SEEK_END);
}

}  // namespace rayfold
