#pragma once

namespace rayfold {

struct ResultSet;

// Exports every path file entry of a loaded set as CSV files into its directory. False when the
// set is not loaded or an entry cannot be exported.
bool exportResultSet(ResultSet& set);

}  // namespace rayfold
