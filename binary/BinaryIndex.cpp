/*
 * Reads an index file, which lists the location, path, instance and antenna files of a result set.
 * After the header, reserved bytes and origin come four lists in fixed order, each preceded by its
 * count. Nothing in the file marks where a list begins, so every reader must consume exactly the
 * fields stored, in stored order. The minimum entry sizes go to readBoundedList along with the
 * counts.
 */
#include <rayfold/binary/BinaryIndex.h>

#include <rayfold/binary/BinaryStream.h>
#include <rayfold/binary/BoundedRead.h>

namespace tarvix::binary {

namespace {

// Smallest file form of each entry: every string empty.
constexpr size_t kMinLocationEntryBytes = 4 + 1 + 20 + 16;
// A 4-byte name length, six 4-byte fields and the type character, 29 bytes in all; a field added
// to readPathEntry must be added here too.
constexpr size_t kMinPathEntryBytes = 4 + 24 + 1;
constexpr size_t kMinInstanceEntryBytes = 4;
constexpr size_t kMinAntennaEntryBytesV1 = 4;

void readLocationEntry(BinaryStream& stream, LocationFileEntry& entry) {
    entry.fileName = readCountedString(stream);
    stream.readValue(entry.typeChar);
    stream.readValue(entry.txSetId);
    stream.readValue(entry.rxSetId);
    stream.readValue(entry.locationSetId);
    stream.readValue(entry.auxInt1);
    stream.readValue(entry.auxInt2);
    stream.readValue(entry.auxReal1);
    stream.readValue(entry.auxReal2);
}

void readPathEntry(BinaryStream& stream, PathFileEntry& entry) {
    entry.fileName = readCountedString(stream);
    stream.readValue(entry.txSetId);
    stream.readValue(entry.rxSetId);
    stream.readValue(entry.singlePointIndex);
    stream.readValue(entry.auxInt1);
    stream.readValue(entry.auxInt2);
    stream.readValue(entry.kind);
    // The type character comes last here, whereas a location entry has it right after the file
    // name.
    stream.readValue(entry.typeChar);
}

// Both lengths come before both texts.
void readAntennaEntry(BinaryStream& stream, AntennaFileEntry& entry) {
    uint32_t nameLength = 0;
    stream.readValue(nameLength);
    if (stream.formatVersion() >= 2) {
        uint32_t auxLength = 0;
        stream.readValue(auxLength);
        readBoundedBytes(stream, nameLength, entry.fileName);
        readBoundedBytes(stream, auxLength, entry.auxName);
        stream.readValue(entry.auxWord);
    } else {
        readBoundedBytes(stream, nameLength, entry.fileName);
    }
    // Cutting waits until the texts are read, so the stream has moved on by their full stored
    // lengths even when a NUL ends a name early.
    cutAtNul(entry.fileName);
    cutAtNul(entry.auxName);
}

uint32_t readCount(BinaryStream& stream) {
    uint32_t count = 0;
    stream.readValue(count);
    return count;
}

}  // namespace

bool readBinaryIndex(BinaryStream& stream, BinaryIndex& index) {
    const bool current = readFileHeader(index.header, stream);
    stream.readValue(index.reserved);
    if (current) {
        stream.read(index.filler.data(), 1, index.filler.size());
    } else {
        stream.read(index.legacyFiller.data(), 1, index.legacyFiller.size());
    }
    // Must precede the antenna list, since readAntennaEntry takes the version from the stream and
    // not from the index.
    stream.setFormatVersion(index.header.version);
    stream >> index.origin;

    readBoundedList(stream, readCount(stream), kMinLocationEntryBytes, index.locationFiles,
                    [&](LocationFileEntry& entry) { readLocationEntry(stream, entry); });
    readBoundedList(stream, readCount(stream), kMinPathEntryBytes, index.pathFiles,
                    [&](PathFileEntry& entry) { readPathEntry(stream, entry); });
    readBoundedList(stream, readCount(stream), kMinInstanceEntryBytes, index.instanceFiles,
                    [&](std::string& name) { name = readCountedString(stream); });
    // From version 2 on, an entry with empty texts still has two lengths and auxWord, three times
    // 4 bytes.
    const size_t minAntennaBytes = stream.formatVersion() >= 2 ? 12 : kMinAntennaEntryBytesV1;
    readBoundedList(stream, readCount(stream), minAntennaBytes, index.antennaFiles,
                    [&](AntennaFileEntry& entry) { readAntennaEntry(stream, entry); });
    // The reads above are not checked one by one; the short flag answers for them together. On
    // false the index keeps whatever was read up to then.
    return stream.isOpen() && !stream.shortRead();
}

}  // namespace tarvix::binary
