/*
 * Reads the header's fields strictly in file order, each from where the last read ended, with no
 * check between them.
 */
#include <rayfold/binary/TimeSeriesPathsHeader.h>

#include <rayfold/binary/BinaryStream.h>
#include <rayfold/binary/BoundedRead.h>
#include <rayfold/binary/PathFilePreamble.h>

namespace tarvix::binary {

TimeSeriesPathsHeader readTimeSeriesPathsHeader(BinaryStream& stream) {
    TimeSeriesPathsHeader header;
    BinaryFileHeader common;
    const size_t reservedBytes =
        readPathFilePreamble(common, stream, "Legacy time series paths file...");
    header.kindName = common.kindName;
    header.version = common.version;
    for (uint16_t& word : header.leadingWords) {
        stream.readValue(word);
    }
    stream.readValue(header.firstLong);
    stream.readValue(header.secondLong);
    stream.readValue(header.offsetCount);
    for (uint16_t& word : header.countWords) {
        stream.readValue(word);
    }
    // The preamble sets this gap's length; without the skip the offsets would be read from the
    // wrong place.
    stream.skip(static_cast<int64_t>(reservedBytes));
    readBoundedValues(stream, header.offsetCount, header.pointOffsets);
    stream.readValue(header.trailer);
    // Taken after the last read, so that it covers a cut at any field.
    header.truncated = stream.shortRead();
    return header;
}

}  // namespace tarvix::binary
