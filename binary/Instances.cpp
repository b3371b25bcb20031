/*
 * Decodes an instances file from a stream in strict file order: header, reserved bytes, a record
 * count, then the records. Each count inside a record stands directly before its table, so no
 * table can be found without reading what comes before it. Pairs and triples lie interleaved in
 * the file; they are gathered in a temporary list and then split into the parallel vectors of the
 * record.
 */
#include <rayfold/binary/Instances.h>

#include <utility>

#include <rayfold/binary/BinaryStream.h>
#include <rayfold/binary/BoundedRead.h>
#include <rayfold/binary/ReservedBytes.h>

namespace tarvix::binary {

namespace {

// Size of a record whose tables are all empty, the least a record can take: 4 for the double pair
// count, 24 for three doubles, 4 and 4 for the other two counts, 36 in all.
constexpr size_t kEmptyRecordBytes = 4 + 24 + 4 + 4;

// count interleaved (a, b) pairs into two parallel lists, as far as the data goes.
template <typename A, typename B>
void readPairs(BinaryStream& stream, uint32_t count, std::vector<A>& first,
               std::vector<B>& second) {
    std::vector<std::pair<A, B>> pairs;
    readBoundedList(stream, count, sizeof(A) + sizeof(B), pairs, [&](std::pair<A, B>& pair) {
        stream.readValue(pair.first);
        stream.readValue(pair.second);
    });
    // Both lists are filled from the same pairs, so they stay equally long even when fewer than
    // count were read; the count kept in the record is not lowered to match.
    first.clear();
    second.clear();
    first.reserve(pairs.size());
    second.reserve(pairs.size());
    for (const auto& [a, b] : pairs) {
        first.push_back(a);
        second.push_back(b);
    }
}

struct Triple {
    uint32_t a = 0;
    uint32_t b = 0;
    double c = 0.0;
};

void readTriples(BinaryStream& stream, InstanceRecord& record) {
    std::vector<Triple> triples;
    // 16 is the file size of one triple: two 4-byte integers and an 8-byte double.
    readBoundedList(stream, record.tripleCount, 16, triples, [&](Triple& triple) {
        stream.readValue(triple.a);
        stream.readValue(triple.b);
        stream.readValue(triple.c);
    });
    record.triplesA.clear();
    record.triplesB.clear();
    record.triplesC.clear();
    for (const Triple& triple : triples) {
        record.triplesA.push_back(triple.a);
        record.triplesB.push_back(triple.b);
        record.triplesC.push_back(triple.c);
    }
}

void readRecord(BinaryStream& stream, InstanceRecord& record) {
    stream.readValue(record.doublePairCount);
    readPairs(stream, record.doublePairCount, record.doublePairsA, record.doublePairsB);
    stream.readValue(record.temperature);
    stream.readValue(record.pressure);
    stream.readValue(record.humidity);
    stream.readValue(record.integerPairCount);
    readPairs(stream, record.integerPairCount, record.integerPairsA, record.integerPairsB);
    stream.readValue(record.tripleCount);
    readTriples(stream, record);
}

}  // namespace

BinaryStream& operator>>(BinaryStream& stream, Instances& set) {
    const bool current = readFileHeader(set.header, stream);
    readReserved(stream, set.reserved, Instances::kCurrentReservedBytes, current);
    uint32_t count = 0;
    stream.readValue(count);
    readBoundedList(stream, count, kEmptyRecordBytes, set.instances,
                    [&](InstanceRecord& record) { readRecord(stream, record); });
    return stream;
}

}  // namespace tarvix::binary
