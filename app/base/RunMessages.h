#pragma once

#include <string_view>

namespace rayfold {

// What a line of the run's standard output is, so that a console can choose what to show.
enum class MessageKind {
    Heading,  // says where the lines below it belong: a directory, a path results file
    Detail,   // progress of the work: "Loading ...", "Writing CSV file: ..."
    Warning,
    Error,
};

// Where the export's messages go. Lines are the exact standard-output lines (local 8-bit bytes,
// without their line feed); a reason is one line for standard error saying which file is at
// fault and why ("rayfold: PATH: REASON").
class RunMessages {
  public:
    virtual ~RunMessages() = default;

    virtual void line(MessageKind kind, std::string_view text) = 0;
    virtual void reason(std::string_view path, std::string_view why) = 0;
    // Lines of one kind at once, each ended by its line feed and holding no other (what a log
    // tells again): line by line, unless a receiver takes them whole.
    virtual void lines(MessageKind kind, std::string_view block);
};

}  // namespace rayfold
