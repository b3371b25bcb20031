// The input describes a small result set in a tmpfs scratch directory: a binary or text index and
// up to five files, each either raw bytes or a well-formed file of some kind that is then cut and
// flipped. The set is built as the export builds it and queried.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include <QString>

#include "fuzz/support/ScratchDirectory.h"
#include "writer/AntennaWriter.h"
#include "writer/ByteWriter.h"
#include "writer/IndexWriter.h"
#include "writer/InstancesWriter.h"
#include "writer/LocationWriter.h"
#include "writer/PathResultsWriter.h"
#include "writer/TextIndexWriter.h"
#include <rayfold/binary/BinaryFileHeader.h>
#include <rayfold/binary/BinaryIndex.h>
#include <rayfold/binary/PathDataReader.h>
#include <rayfold/gctp/Exception.h>

namespace {

using namespace tarvix;

// Longer inputs are turned away before anything is written to the scratch directory.
constexpr size_t kMaxInputBytes = 16 * 1024;
constexpr int kMaxFiles = 5;

// The directory is made on the first call and shared by all later executions in this process,
// which is why each one has to clear it.
const rayfold::fuzz::ScratchDirectory& scratch() {
    static const rayfold::fuzz::ScratchDirectory directory("result-set");
    return directory;
}

// The files on disk and the index entries both take their names from here, so an entry for file k
// names a file that was really written.
std::string fileName(int k) {
    return "f" + std::to_string(k);
}

// Builds a small path results file. Once the input runs out the provider returns the low end of
// each range, so the counts fall to zero and the loops stay short.
std::vector<uint8_t> pathFileBytes(FuzzedDataProvider& in) {
    writer::PathResultsDescription file;
    file.kindCode = in.PickValueInArray<uint16_t>({1, 8, 9});
    file.firstPoint = in.ConsumeIntegralInRange<uint32_t>(0, 3);
    file.txElementCount = in.ConsumeIntegralInRange<uint16_t>(0, 2);
    file.rxElementCount = in.ConsumeIntegralInRange<uint16_t>(0, 2);
    file.instanceCount = in.ConsumeIntegralInRange<uint16_t>(0, 2);
    const uint32_t points = in.ConsumeIntegralInRange<uint32_t>(0, 3);
    for (uint32_t p = 0; p < points; ++p) {
        std::vector<writer::PathDescription> paths(in.ConsumeIntegralInRange<size_t>(0, 3));
        for (auto& path : paths) {
            path.pathId = in.ConsumeIntegral<uint32_t>();
            writer::PathElementValues element;
            element.aoaPhi = in.ConsumeFloatingPoint<double>();
            // Each path gets one element with one instance whatever counts were drawn above, so
            // the header and the paths can disagree: the instance count may be 0 or 2 while a path
            // holds one.
            element.instances.push_back({in.ConsumeFloatingPoint<double>(), 0.5, 1e-6});
            path.elements.push_back(element);
        }
        file.points.push_back(paths);
    }
    // The last point is drawn apart from the points added above, so it may lie far from the real
    // range; otherwise the description's default stays.
    if (in.ConsumeBool()) {
        file.lastPoint = in.ConsumeIntegral<uint32_t>();
    }
    return writer::pathResultsBytes(file);
}

// The stop point is inclusive, so there is at least one location: start 3 plus 2 gives points 3, 4
// and 5. Both lists grow together, one item per point.
std::vector<uint8_t> locationBytes(FuzzedDataProvider& in) {
    binary::StationaryLocations set(binary::Cartesian);
    set.startPoint = in.ConsumeIntegralInRange<uint32_t>(0, 3);
    set.stopPoint = set.startPoint + in.ConsumeIntegralInRange<uint32_t>(0, 2);
    for (uint32_t p = set.startPoint; p <= set.stopPoint; ++p) {
        set.locationValues.push_back(0.0);
        binary::StationaryLocation location(binary::Cartesian);
        set.locations.push_back(location);
    }
    return writer::stationaryLocationsBytes(set, writer::PreambleForm::Current);
}

// The three per-element lists are filled to secondCount, so the lists and the count agree before
// the bytes are damaged. Only the input power takes arbitrary values.
std::vector<uint8_t> antennaBytes(FuzzedDataProvider& in) {
    binary::AntennaData antenna(binary::Cartesian);
    antenna.role = in.PickValueInArray({'t', 'r', 'x'});
    antenna.setId = in.ConsumeIntegralInRange<uint32_t>(0, 2);
    antenna.firstCount = 1;
    antenna.secondCount = in.ConsumeIntegralInRange<uint32_t>(0, 2);
    for (uint32_t k = 0; k < antenna.secondCount; ++k) {
        antenna.gainFactor.push_back(1.0);
        antenna.inputPower.push_back(in.ConsumeFloatingPoint<double>());
        antenna.rxPowerFactor.push_back(1.0);
    }
    return writer::antennaBytes(antenna, writer::PreambleForm::Current);
}

std::vector<uint8_t> instancesBytes(FuzzedDataProvider& in) {
    binary::Instances set;
    set.instances.resize(in.ConsumeIntegralInRange<size_t>(0, 2));
    return writer::instancesBytes(set, writer::PreambleForm::Current);
}

// A well-formed file of some kind, or raw bytes; then cut short and a byte flipped.
std::vector<uint8_t> fileBytes(FuzzedDataProvider& in) {
    std::vector<uint8_t> bytes;
    switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0:
            bytes = pathFileBytes(in);
            break;
        case 1:
            bytes = locationBytes(in);
            break;
        case 2:
            bytes = antennaBytes(in);
            break;
        case 3:
            bytes = instancesBytes(in);
            break;
        // The braces give the header its own scope; without them the jump to the default label
        // would cross its initialisation and not compile.
        case 4: {
            writer::TimeSeriesPathsDescription header;
            header.pointOffsets.resize(in.ConsumeIntegralInRange<size_t>(0, 3));
            bytes = writer::timeSeriesPathsBytes(header);
            break;
        }
        // Value 5 lands here: raw bytes with no structure, up to 512 or as many as the input still
        // has.
        default:
            bytes = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 512));
    }
    // The new length may be anything from 0 to the current size, so the cut can empty the file or
    // leave it whole.
    if (!bytes.empty() && in.ConsumeBool()) {
        bytes.resize(in.ConsumeIntegralInRange<size_t>(0, bytes.size()));
    }
    // Emptiness is tested again because the cut may have left nothing, and size() - 1 would then
    // wrap around. A mask of 0 changes no bit.
    if (!bytes.empty() && in.ConsumeBool()) {
        bytes[in.ConsumeIntegralInRange<size_t>(0, bytes.size() - 1)] ^=
            in.ConsumeIntegral<uint8_t>();
    }
    return bytes;
}

// Gives each file one index entry whose kind is drawn without regard to what the file holds, so a
// reader can be sent to a file of another kind.
binary::BinaryIndex binaryIndex(FuzzedDataProvider& in, int files) {
    binary::BinaryIndex index;
    index.origin.latitude = in.ConsumeFloatingPointInRange(-89.0, 89.0);
    index.origin.longitude = in.ConsumeFloatingPointInRange(-180.0, 180.0);
    // Each call draws afresh, so the ids in one entry can differ. The range 0 to 2 takes in the 1
    // and 2 the reader is opened with, which lets some entries match and others not.
    const auto setId = [&in] { return in.ConsumeIntegralInRange<int32_t>(0, 2); };
    for (int k = 0; k < files; ++k) {
        switch (in.ConsumeIntegralInRange(0, 3)) {
            case 0: {
                binary::LocationFileEntry entry;
                entry.fileName = fileName(k);
                entry.txSetId = setId();
                entry.rxSetId = setId();
                entry.locationSetId = setId();
                entry.typeChar = in.PickValueInArray({'s', 't', 'x'});
                index.locationFiles.push_back(entry);
                break;
            }
            case 1: {
                binary::PathFileEntry entry;
                entry.fileName = fileName(k);
                entry.txSetId = setId();
                entry.rxSetId = setId();
                entry.singlePointIndex = in.ConsumeIntegralInRange<int32_t>(-1, 1);
                // Kinds 2 and 3 have no counterpart among the codes pathFileBytes writes (1, 8 and
                // 9), so an entry can contradict its file's own header.
                entry.kind = in.PickValueInArray({1, 2, 3, 8, 9});
                entry.typeChar = in.PickValueInArray({'s', 't', 'm', 'x'});
                index.pathFiles.push_back(entry);
                break;
            }
            case 2:
                index.instanceFiles.push_back(fileName(k));
                break;
            default: {
                binary::AntennaFileEntry entry;
                entry.fileName = fileName(k);
                index.antennaFiles.push_back(entry);
            }
        }
    }
    return index;
}

// Writes one line per file, either an input power line or a path line with a point range. The
// ranges are drawn separately and may overlap or leave gaps: 0 to 3 can stand beside 2 to 4.
std::vector<std::string> textIndex(FuzzedDataProvider& in, int files) {
    std::vector<std::string> lines;
    for (int k = 0; k < files; ++k) {
        if (in.ConsumeBool()) {
            lines.push_back(writer::textIndexInputPowerLine(fileName(k)));
        } else {
            const uint32_t first = in.ConsumeIntegralInRange<uint32_t>(0, 4);
            lines.push_back(writer::textIndexPathsLine(
                first, first + in.ConsumeIntegralInRange<uint32_t>(0, 3), fileName(k)));
        }
    }
    // One free line of up to 64 characters ends the index, so the text parser also meets lines the
    // writer would not produce.
    lines.push_back(in.ConsumeRandomLengthString(64));
    return lines;
}

// Asks for the counts first, then runs up to eight queries into the same rows object. It stops
// when the input is used up, as further queries would all repeat the lowest values.
void query(binary::PathDataReader& reader, FuzzedDataProvider& in) {
    reader.txElementCount();
    reader.rxElementCount();
    reader.instanceCount();
    binary::ResultRows rows;
    for (int q = 0; q < 8 && in.remaining_bytes() > 0; ++q) {
        // The try block sits inside the loop so that one throwing query does not cancel the ones
        // after it.
        try {
            reader.queryPathData(rows, in.ConsumeIntegralInRange<int32_t>(1, 14),
                                 in.ConsumeIntegralInRange<uint32_t>(0, 5),
                                 in.ConsumeIntegralInRange<uint16_t>(0, 2),
                                 in.ConsumeIntegralInRange<uint16_t>(0, 2),
                                 in.ConsumeIntegralInRange<uint16_t>(0, 2));
        } catch (const tarvix::GCTP::ExceptionBase&) {
            // Radar cross section queries pass projection errors of hostile points on.
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInputBytes) {
        // A return of -1 tells libFuzzer not to add this input to its corpus.
        return -1;
    }
    // Everything below is decoded from this one provider in sequence. Adding, removing or
    // reordering a draw changes what saved corpus inputs mean.
    FuzzedDataProvider in(data, size);
    const std::string& dir = scratch().path();
    // Clearing first makes the set depend on this input alone, so a finding can be reproduced from
    // its bytes.
    scratch().clear();
    const bool textMode = in.ConsumeBool();
    const int32_t txPoint = in.ConsumeIntegralInRange<int32_t>(-1, 1);
    const int files = in.ConsumeIntegralInRange(0, kMaxFiles);
    for (int k = 0; k < files; ++k) {
        // Drawn in a statement of its own, since the order in which call arguments are evaluated
        // is not fixed.
        const bool gzip = in.ConsumeBool();
        writer::saveFile(dir + "/" + fileName(k), fileBytes(in), gzip);
    }
    // This name cannot collide with the data files, which are f0 to f4.
    const std::string indexPath = dir + "/set.idx";
    if (textMode) {
        writer::saveTextLines(indexPath, textIndex(in, files));
    } else {
        writer::saveFile(indexPath,
                         writer::indexBytes(binaryIndex(in, files), writer::PreambleForm::Current));
    }
    QString messages;
    binary::PathDataReader reader(
        QString::fromStdString(indexPath),
        textMode ? binary::BuildMode::TextIndex : binary::BuildMode::BinaryIndex, 1, 2, txPoint, -1,
        &messages);
    query(reader, in);
    // The reader is still alive here; on POSIX a file it might hold open can be unlinked all the
    // same.
    scratch().clear();
    return 0;
}
