/*
 * Cuts a block at its line feeds and passes each piece to line(); a last piece without a line feed
 * still counts.
 */
#include "app/base/RunMessages.h"

namespace rayfold {

void RunMessages::lines(MessageKind kind, std::string_view block) {
    while (!block.empty()) {
        const size_t end = block.find('\n');
        line(kind, block.substr(0, end));
        block.remove_prefix(end == std::string_view::npos ? block.size() : end + 1);
    }
}

}  // namespace rayfold
