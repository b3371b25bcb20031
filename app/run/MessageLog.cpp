#include "app/run/MessageLog.h"

namespace rayfold {

void MessageLog::line(MessageKind kind, std::string_view text) {
    entries_.push_back({false, kind, std::string(text), {}});
}

void MessageLog::reason(std::string_view path, std::string_view why) {
    entries_.push_back({true, MessageKind::Detail, std::string(path), std::string(why)});
}

void MessageLog::replayTo(RunMessages& messages) const {
    for (const Entry& entry : entries_) {
        if (entry.isReason) {
            messages.reason(entry.text, entry.why);
        } else {
            messages.line(entry.kind, entry.text);
        }
    }
}

}  // namespace rayfold
