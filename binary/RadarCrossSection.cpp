#include "binary/PathDataReader.h"

namespace tarvix::binary {

// ResultType 11 and 12 are not served yet: the query reports the data as not available.
bool PathDataReader::queryRadarCrossSection(ResultRows& /*rows*/, int32_t /*resultType*/,
                                            BinaryStream& /*stream*/,
                                            const PathResultsHeader& /*header*/,
                                            uint64_t /*offset*/, uint32_t /*point*/,
                                            uint16_t /*txElement*/, uint16_t /*rxElement*/,
                                            uint16_t /*instance*/) {
    return false;
}

}  // namespace tarvix::binary
