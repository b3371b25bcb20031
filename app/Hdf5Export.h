#pragma once

namespace rayfold {

struct ResultSet;

// Exports every pair of a loaded set into one file, DIR/paths.h5: each pair once, however many
// path files the index lists it in. False when the set is not loaded, a reader for a pair cannot
// be built (later pairs are skipped) or the file could not be written; no paths.h5 is written
// then. Combinations skipped with an error line do not fail the set, as in the CSV export.
bool exportResultSetHdf5(ResultSet& set);

}  // namespace rayfold
