/*
 * Reads antenna files into parallel lists, one value per instance in each. Both ways in share
 * readFixedStart, which rewinds and reads the header, coordSystem and reserved bytes. The stream
 * constructor stops there and prepares the phase reference, while operator>> goes on to the point,
 * the role and the entries. Role and header version together decide the entry layout. Entries are
 * collected whole first and then split into the lists, which keeps the lists equally long.
 */
#include <rayfold/binary/AntennaData.h>

#include <algorithm>

#include <rayfold/binary/BinaryStream.h>
#include <rayfold/binary/BoundedRead.h>
#include <rayfold/binary/ReservedBytes.h>

namespace tarvix::binary {

namespace {

// The shortest layout is role 't' without the version 2 fields: three doubles of 8 bytes.
constexpr size_t kSmallestEntryBytes = 24;

// The initial values stand for fields a layout does not store, so an entry without the version 2
// part keeps level 0 and scale 1.
struct Entry {
    double gainFactor = 0.0;
    double power = 0.0;  // inputPower ('t') or rxPowerFactor ('r')
    double frequency = 0.0;
    double levelDb = 0.0;
    double scale = 1.0;
};

// Must agree with what readEntry consumes: 't' has three doubles (24 bytes), 'r' four (32), and
// version 2 adds two more, so the longest entry is 48 bytes.
size_t entryBytes(char role, bool version2) {
    const size_t base = role == 't' ? 24 : 32;
    return base + (version2 ? 16 : 0);
}

void readEntry(BinaryStream& stream, char role, bool version2, Entry& entry) {
    stream.readValue(entry.gainFactor);
    stream.readValue(entry.power);
    if (role == 'r') {
        // Receiver entries hold one more double between power and frequency; it is read only to
        // bring the stream to the frequency.
        double skipped = 0.0;
        stream.readValue(skipped);
    }
    stream.readValue(entry.frequency);
    if (version2) {
        stream.readValue(entry.levelDb);
        stream.readValue(entry.scale);
    }
}

// Steps shared by both ways in: header, coordSystem and reserved bytes from offset 0.
void readFixedStart(BinaryStream& stream, AntennaData& antenna) {
    stream.seek(0, BinaryStream::FromStart);
    const bool current = readFileHeader(antenna.header, stream);
    stream.readValue(antenna.coordSystem);
    readReserved(stream, antenna.reserved, AntennaData::kCurrentReservedBytes, current);
}

// Bytes after the current position, counted by reading when the stream cannot tell (gzip).
// The position and the short flag are left as they were.
uint64_t bytesLeft(BinaryStream& stream) {
    if (const auto known = stream.remainingBytes()) {
        return *known;
    }
    const int64_t here = stream.position();
    // Counting runs into the end of the data, which can raise the short flag. It is cleared
    // afterwards only if it was not set before, so an earlier truncation stays visible.
    const bool wasShort = stream.shortRead();
    uint64_t total = 0;
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        const int32_t got = stream.read(buffer.data(), 1, buffer.size());
        if (got <= 0) {
            break;
        }
        total += static_cast<uint64_t>(got);
        // A partly filled buffer marks the end: 150000 bytes arrive as 65536, 65536 and 18928, and
        // the loop stops without a fourth read.
        if (static_cast<size_t>(got) < buffer.size()) {
            break;
        }
    }
    stream.seek(here, BinaryStream::FromStart);
    if (!wasShort) {
        stream.clearShortRead();
    }
    return total;
}

void sizeUnreadLists(BinaryStream& stream, AntennaData& antenna, uint32_t n) {
    // With 240 bytes left at most 10 entries fit, so a count of 1000 in the file allocates 10 and
    // not 1000.
    const uint64_t fits = bytesLeft(stream) / kSmallestEntryBytes;
    const auto size = static_cast<size_t>(std::min<uint64_t>(n, fits));
    for (auto* list : {&antenna.gainFactor, &antenna.frequency, &antenna.levelDb, &antenna.scale}) {
        list->assign(size, 0.0);
    }
}

// value is written in both cases, so a caller may use it without testing the result.
bool entryAt(const std::vector<double>& list, int index, double fallback, double& value) {
    if (index < 0 || static_cast<size_t>(index) >= list.size()) {
        value = fallback;
        return false;
    }
    value = list[static_cast<size_t>(index)];
    return true;
}

}  // namespace

AntennaData::AntennaData(uint16_t code) : coordSystem(code), phaseReference(pointCodeOf(code)) {
    reserved.fill('x');
}

AntennaData::AntennaData(BinaryStream& stream) {
    readFixedStart(stream, *this);
    reserved.fill('x');
    phaseReference = phaseReferenceFromFile(stream, pointCodeOf(coordSystem));
}

bool AntennaData::gainFactorAt(int index, double& value) const {
    return entryAt(gainFactor, index, 1.0, value);
}
bool AntennaData::inputPowerAt(int index, double& value) const {
    return entryAt(inputPower, index, 0.0, value);
}
bool AntennaData::frequencyAt(int index, double& value) const {
    return entryAt(frequency, index, 0.0, value);
}
bool AntennaData::rxPowerFactorAt(int index, double& value) const {
    return entryAt(rxPowerFactor, index, 0.0, value);
}
bool AntennaData::levelDbAt(int index, double& value) const {
    return entryAt(levelDb, index, 0.0, value);
}
bool AntennaData::scaleAt(int index, double& value) const {
    return entryAt(scale, index, 1.0, value);
}

BinaryStream& operator>>(BinaryStream& stream, AntennaData& antenna) {
    readFixedStart(stream, antenna);
    // The code read just before decides which point is made, so this must come before the point's
    // own values are read.
    antenna.phaseReference = phaseReferenceFromFile(stream, pointCodeOf(antenna.coordSystem));
    stream >> antenna.phaseReference;
    stream.readValue(antenna.setId);
    stream.readValue(antenna.role);
    stream.readValue(antenna.firstCount);
    stream.readValue(antenna.secondCount);
    const uint32_t n = antenna.firstCount * antenna.secondCount;

    const char role = antenna.role;
    if (role != 't' && role != 'r') {
        sizeUnreadLists(stream, antenna, n);
        return stream;
    }
    // The test is for exactly 2; any other version number takes the short layout.
    const bool version2 = antenna.header.version == 2;
    std::vector<Entry> entries;
    readBoundedList(stream, n, entryBytes(role, version2), entries,
                    [&](Entry& entry) { readEntry(stream, role, version2, entry); });

    auto& power = role == 't' ? antenna.inputPower : antenna.rxPowerFactor;
    auto& unused = role == 't' ? antenna.rxPowerFactor : antenna.inputPower;
    // An object may be read into twice with different roles; without this the list of the former
    // role would survive.
    unused.clear();
    for (auto* list :
         {&antenna.gainFactor, &power, &antenna.frequency, &antenna.levelDb, &antenna.scale}) {
        list->clear();
        list->reserve(entries.size());
    }
    for (const Entry& entry : entries) {
        antenna.gainFactor.push_back(entry.gainFactor);
        power.push_back(entry.power);
        antenna.frequency.push_back(entry.frequency);
        antenna.levelDb.push_back(entry.levelDb);
        antenna.scale.push_back(entry.scale);
    }
    return stream;
}

}  // namespace tarvix::binary
