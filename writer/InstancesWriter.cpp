/*
 * Serialises a set of instance records into memory, one after another behind the preamble,
 * reserved bytes and record count. A record holds three tables with three doubles between the
 * first and second, and the first column of a table decides how many rows are written.
 */
#include "writer/InstancesWriter.h"

namespace tarvix::writer {

namespace {

template <typename T>
T valueAt(const std::vector<T>& list, size_t k) {
    return k < list.size() ? list[k] : T{};
}

void writeRecord(ByteWriter& out, const binary::InstanceRecord& record) {
    // The stored count need not match the rows: a count of 3 with two values in doublePairsA
    // writes 3 followed by two 16-byte pairs.
    out.u32(record.doublePairCount);
    for (size_t k = 0; k < record.doublePairsA.size(); ++k) {
        out.f64(record.doublePairsA[k]).f64(valueAt(record.doublePairsB, k));
    }
    out.f64(record.temperature).f64(record.pressure).f64(record.humidity);
    out.u32(record.integerPairCount);
    for (size_t k = 0; k < record.integerPairsA.size(); ++k) {
        out.u32(record.integerPairsA[k]).u32(valueAt(record.integerPairsB, k));
    }
    out.u32(record.tripleCount);
    for (size_t k = 0; k < record.triplesA.size(); ++k) {
        out.u32(record.triplesA[k]).u32(valueAt(record.triplesB, k));
        out.f64(valueAt(record.triplesC, k));
    }
}

}  // namespace

std::vector<uint8_t> instancesBytes(const binary::Instances& set, PreambleForm form) {
    ByteWriter out;
    writePreamble(out, form, set.header.kindName, binary::InstancesKind,
                  static_cast<uint16_t>(set.header.version));
    writeReserved(out, set.reserved, binary::Instances::kCurrentReservedBytes, form);
    // Unlike the counts inside a record, this one is taken from the list itself.
    out.u32(static_cast<uint32_t>(set.instances.size()));
    for (const auto& record : set.instances) {
        writeRecord(out, record);
    }
    return out.bytes();
}

}  // namespace tarvix::writer
