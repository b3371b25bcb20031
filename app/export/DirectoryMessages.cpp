/*
 * Stands between one directory's export and the run's messages, forwarding each call while it
 * fills the directory's report.
 */
#include "app/export/DirectoryMessages.h"

#include <string>
#include <utility>

namespace rayfold {

void DirectoryMessages::line(MessageKind kind, std::string_view text) {
    if (kind == MessageKind::Warning) {
        ++report_.warnings;
    }
    // A reason carries no kind of its own, so reason relies on the line sent just before it.
    lastKind_ = kind;
    next_.line(kind, text);
    if (log_ != nullptr) {
        log_->line(kind, text);
    }
}

void DirectoryMessages::reason(std::string_view path, std::string_view why) {
    if (lastKind_ == MessageKind::Error) {
        report_.errors.push_back({std::string(path), std::string(why)});
    }
    next_.reason(path, why);
    if (log_ != nullptr) {
        log_->reason(path, why);
    }
}

void DirectoryMessages::directoryFailure(FileError error) {
    // Has to come before the move below, which takes the strings away.
    next_.reason(error.file, error.reason);
    report_.errors.push_back(std::move(error));
}

}  // namespace rayfold
