#include "app/base/MessageLog.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace rayfold {

namespace {

constexpr size_t kKeptInMemory = 256 * 1024;
// Blocks stay well under a read chunk, so that reading back rarely moves or grows anything.
constexpr size_t kBlockBytes = 16 * 1024;
constexpr size_t kReadChunk = 64 * 1024;
constexpr char kReasonTag = 'R';
constexpr char kFirstBlockTag = 'a';  // then one per kind

char blockTag(MessageKind kind) {
    return static_cast<char>(kFirstBlockTag + static_cast<int>(kind));
}

bool isBlockTag(char tag) {
    return tag >= blockTag(MessageKind::Heading) && tag <= blockTag(MessageKind::Error);
}

void appendText(std::string& out, std::string_view text) {
    const auto size = static_cast<uint32_t>(text.size());
    char length[sizeof size];
    std::memcpy(length, &size, sizeof size);
    out.append(length, sizeof size);
    out.append(text);
}

std::string_view takeText(std::string_view& entries) {
    uint32_t size = 0;
    std::memcpy(&size, entries.data(), sizeof size);
    const std::string_view text = entries.substr(sizeof size, size);
    entries.remove_prefix(sizeof size + size);
    return text;
}

// Bytes of the entry at the front of entries, 0 when it is not all there.
size_t wholeEntrySize(std::string_view entries) {
    size_t size = 1;
    const int texts = !entries.empty() && entries.front() == kReasonTag ? 2 : 1;
    for (int k = 0; k < texts; ++k) {
        uint32_t length = 0;
        if (entries.size() < size + sizeof length) {
            return 0;
        }
        std::memcpy(&length, entries.data() + size, sizeof length);
        size += sizeof length + length;
    }
    return size <= entries.size() ? size : 0;
}

}  // namespace

void MessageLog::line(MessageKind kind, std::string_view text) {
    // A block is cut at its line feeds, so a line holding one stays an entry of its own.
    if (text.find('\n') != std::string_view::npos || text.size() >= kBlockBytes) {
        append(static_cast<char>(kind), text, {});
    } else {
        appendToBlock(kind, text);
    }
}

void MessageLog::reason(std::string_view path, std::string_view why) {
    append(kReasonTag, path, why);
}

void MessageLog::append(char tag, std::string_view first, std::string_view second) {
    openBlock_ = std::string::npos;
    buffer_ += tag;
    appendText(buffer_, first);
    if (tag == kReasonTag) {
        appendText(buffer_, second);
    }
    keepWithin();
}

// text: shorter than a block, without a line feed.
void MessageLog::appendToBlock(MessageKind kind, std::string_view text) {
    const auto added = static_cast<uint32_t>(text.size() + 1);
    uint32_t size = 0;
    if (openBlock_ != std::string::npos) {
        std::memcpy(&size, buffer_.data() + openBlock_ + 1, sizeof size);
    }
    if (openBlock_ == std::string::npos || buffer_[openBlock_] != blockTag(kind) ||
        size + added > kBlockBytes) {
        openBlock_ = buffer_.size();
        buffer_ += blockTag(kind);
        appendText(buffer_, {});
        size = 0;
    }
    size += added;
    std::memcpy(buffer_.data() + openBlock_ + 1, &size, sizeof size);
    buffer_.append(text);
    buffer_ += '\n';
    keepWithin();
}

void MessageLog::keepWithin() {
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
    openBlock_ = std::string::npos;
}

size_t MessageLog::tellWhole(std::string_view entries, RunMessages& messages) {
    size_t told = 0;
    for (size_t size = wholeEntrySize(entries); size != 0; size = wholeEntrySize(entries)) {
        const char tag = entries.front();
        entries.remove_prefix(1);
        const std::string_view first = takeText(entries);
        if (tag == kReasonTag) {
            messages.reason(first, takeText(entries));
        } else if (isBlockTag(tag)) {
            messages.lines(static_cast<MessageKind>(tag - kFirstBlockTag), first);
        } else {
            messages.line(static_cast<MessageKind>(tag), first);
        }
        told += size;
    }
    return told;
}

void MessageLog::replayTo(RunMessages& messages) const {
    if (spilled_) {
        tellFile(messages);
    }
    tellWhole(buffer_, messages);
}

// Chunk by chunk: one read per chunk, not several per entry, and no more memory than a chunk or
// the longest entry.
void MessageLog::tellFile(RunMessages& messages) const {
    std::FILE* file = file_.get();
    std::fflush(file);
    std::rewind(file);
    size_t room = kReadChunk;
    auto chunk = std::make_unique_for_overwrite<char[]>(room);
    size_t held = 0;  // bytes of an entry not yet whole, at the chunk's start
    for (;;) {
        if (room - held < kReadChunk) {
            room = held + kReadChunk;
            auto larger = std::make_unique_for_overwrite<char[]>(room);
            std::memcpy(larger.get(), chunk.get(), held);
            chunk = std::move(larger);
        }
        const size_t wanted = room - held;
        const size_t got = std::fread(chunk.get() + held, 1, wanted, file);
        const std::string_view read(chunk.get(), held + got);
        const size_t told = tellWhole(read, messages);
        held = read.size() - told;
        std::memmove(chunk.get(), chunk.get() + told, held);
        if (got < wanted) {
            break;
        }
    }
    if (held != 0 || std::ferror(file)) {
        throw std::runtime_error("a temporary file of the run's lines cannot be read back");
    }
    // Later entries are appended after what is there.
    std::fseek(file, 0, SEEK_END);
}

}  // namespace rayfold
