/*
 * Builds path results files in memory from plain descriptions. For a path results file it writes
 * the fixed fields, reserves a table of offsets, then appends the points and fills in each offset
 * as its point begins. Paths are padded or cut to the element and instance counts of the file, so
 * they all have the same size. The time series variant is a header alone, with its offsets copied
 * from the description.
 */
#include "writer/PathResultsWriter.h"

#include <rayfold/binary/BinaryFileHeader.h>

namespace tarvix::writer {

namespace {

// Reserved bytes of both file kinds built here; the form alone decides their number.
size_t reservedBytes(PreambleForm form) {
    return form == PreambleForm::Current ? 7 : 6;
}

void writeFixedFields(ByteWriter& out, const PathResultsDescription& file) {
    writePreamble(out, file.form, binary::kindName(file.kindCode), file.kindCode, file.version);
    // firstPoint 5 with three points gives 7. The arithmetic is unsigned, so firstPoint 0 with no
    // points wraps to 4294967295.
    const uint32_t lastPoint =
        file.lastPoint.value_or(file.firstPoint + static_cast<uint32_t>(file.points.size()) - 1);
    out.u16(file.ident1).u32(file.ident2).u16(file.ident3);
    out.u32(file.firstPoint).u32(lastPoint);
    out.u16(file.txElementCount).u16(file.rxElementCount).u16(file.instanceCount);
    out.fill(reservedBytes(file.form), file.reservedByte);
}

void writeElement(ByteWriter& out, const PathElementValues& element, uint16_t instanceCount) {
    out.f64(element.aoaPhi).f64(element.aoaTheta).f64(element.aodPhi).f64(element.aodTheta);
    // Runs to the file's count, not the list's length: missing instances become zeros and surplus
    // ones are left out.
    for (size_t i = 0; i < instanceCount; ++i) {
        const PathInstanceValues values =
            i < element.instances.size() ? element.instances[i] : PathInstanceValues{};
        out.f64(values.power).f64(values.phase).f64(values.timeOfArrival);
    }
}

void writePath(ByteWriter& out, const PathDescription& path, const PathResultsDescription& file) {
    out.u32(path.pathId).u32(path.sourceId);
    // Widened first, because two uint16_t operands would multiply as int and 65535 * 65535 does
    // not fit in 32 signed bits.
    const size_t pairs = size_t{file.txElementCount} * file.rxElementCount;
    for (size_t pair = 0; pair < pairs; ++pair) {
        const PathElementValues element =
            pair < path.elements.size() ? path.elements[pair] : PathElementValues{};
        writeElement(out, element, file.instanceCount);
    }
}

}  // namespace

std::vector<uint8_t> pathResultsBytes(const PathResultsDescription& file) {
    ByteWriter out;
    writeFixedFields(out, file);
    // The table must exist before the points are appended, since patch only overwrites bytes and
    // cannot grow the buffer.
    const size_t offsetsAt = out.size();
    out.fill(8 * file.points.size(), 0);
    out.u64(file.trailer);
    for (size_t k = 0; k < file.points.size(); ++k) {
        // Offsets count from the start of the file and lead to the point's path count. In legacy
        // form the table starts at byte 32, so with two points the first offset is 32 + 16 + 8 =
        // 56; if that point has no paths, the second is 60.
        out.patch<uint64_t>(offsetsAt + 8 * k, out.size());
        out.u32(static_cast<uint32_t>(file.points[k].size()));
        for (const PathDescription& path : file.points[k]) {
            writePath(out, path, file);
        }
    }
    return out.bytes();
}

std::vector<uint8_t> timeSeriesPathsBytes(const TimeSeriesPathsDescription& file) {
    ByteWriter out;
    writePreamble(out, file.form, binary::kindName(file.kindCode), file.kindCode, file.version);
    out.u16(file.leadingWords[0]).u16(file.leadingWords[1]);
    out.u32(file.firstLong).u32(file.secondLong);
    // A given offsetCount replaces the real number in the header only; the loop below still writes
    // the offsets the list holds.
    out.u32(file.offsetCount.value_or(static_cast<uint32_t>(file.pointOffsets.size())));
    out.u16(file.countWords[0]).u16(file.countWords[1]).u16(file.countWords[2]);
    out.fill(reservedBytes(file.form), file.reservedByte);
    for (uint64_t offset : file.pointOffsets) {
        out.u64(offset);
    }
    out.u64(file.trailer);
    return out.bytes();
}

}  // namespace tarvix::writer
