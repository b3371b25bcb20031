#include "app/CsvExport.h"

#include "app/RunLoop.h"

namespace rayfold {

// Provisional until the path readers exist: a set without path files has nothing to write and
// succeeds; any entry cannot be exported yet.
bool exportResultSet(ResultSet& set) {
    if (!set.loaded) {
        return false;
    }
    return set.index.pathFiles.empty();
}

}  // namespace rayfold
