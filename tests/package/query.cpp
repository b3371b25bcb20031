// Prints the paths and the channel matrix of receiver point 0 of the first pair of a results
// directory, for the first transmitter element, receiver element and instance.
#include <cstdio>
#include <filesystem>
#include <string>

#include <rayfold/binary/BinaryIndex.h>
#include <rayfold/binary/BinaryStream.h>
#include <rayfold/binary/Diagnostics.h>
#include <rayfold/binary/PathDataReader.h>

using namespace tarvix::binary;

// Goes from the directory to its index file, from the index to a reader over the first listed
// pair, and from the reader to two queries at point, element and instance 0. Each stage is checked
// before the next one relies on it. The exit status is 2 for a wrong argument count, 1 when a
// stage yields nothing to print and 0 once both results are out. Diagnostics are collected during
// the run and just counted at the end. The log is declared before the reader, so it is destroyed
// after it. In the matrix rows real and imaginary parts alternate, so receiver element r sits in
// columns 2r and 2r + 1: a width of 4 gives r = 0 and 1.
int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: query RESULTS_DIRECTORY\n");
        return 2;
    }
    std::string indexPath;
    for (const auto& file : std::filesystem::directory_iterator(argv[1])) {
        // extension() yields just the last suffix: set.bin.idx gives .idx, and its stem set.bin
        // then gives .bin. If several files match, the last one visited is kept.
        if (file.path().extension() == ".idx" && file.path().stem().extension() == ".bin") {
            indexPath = file.path().string();
        }
    }
    BinaryStream stream;
    stream.open(indexPath, BinaryStream::Read, false);
    if (!stream.isOpen()) {
        std::fprintf(stderr, "query: %s: no readable *.bin.idx\n", argv[1]);
        return 1;
    }
    BinaryIndex index;
    readBinaryIndex(stream, index);
    if (index.pathFiles.empty()) {
        std::fprintf(stderr, "query: %s: lists no path results\n", indexPath.c_str());
        return 1;
    }

    // The reader over the first pair; its messages are kept rather than printed.
    const PathFileEntry& pair = index.pathFiles.front();
    DiagnosticLog diagnostics;
    PathDataReader reader(indexPath.c_str(), BuildMode::BinaryIndex, pair.txSetId, pair.rxSetId,
                          pair.singlePointIndex, -1, diagnostics);
    if (!reader.isValid()) {
        std::fprintf(stderr, "query: %s: %s\n", reader.buildFailure().file.c_str(),
                     reader.buildFailure().reason.c_str());
        return 1;
    }
    std::printf("pair %d %d: %u receiver points, %u x %u elements, %u instances\n", pair.txSetId,
                pair.rxSetId, reader.receiverPointCount(), unsigned{reader.txElementCount(0)},
                unsigned{reader.rxElementCount(0)}, unsigned{reader.instanceCount(0)});

    ResultRows cir;
    if (!reader.queryPathData(cir, ResultType::Cir, 0, 0, 0, 0)) {
        std::fprintf(stderr, "query: no CIR for receiver point 0\n");
        return 1;
    }
    for (size_t k = 0; k < cir.rowCount(); ++k) {
        const CirRow path = cirRowAt(cir, k);
        std::printf("path %.0f: %.9g W, %.9g rad, %.9g s\n", path.pathId, path.power, path.phase,
                    path.timeOfArrival);
    }

    // One row per transmitter element: real and imaginary part per receiver element.
    ResultRows matrix;
    if (!reader.queryPathData(matrix, ResultType::ChannelMatrix, 0, 0, 0, 0)) {
        std::fprintf(stderr, "query: no channel matrix for receiver point 0\n");
        return 1;
    }
    for (size_t t = 0; t < matrix.rowCount(); ++t) {
        std::printf("H[%zu]:", t);
        for (size_t r = 0; 2 * r + 1 < matrix.width; ++r) {
            std::printf(" %.9g%+.9gi", matrix.row(t)[2 * r], matrix.row(t)[2 * r + 1]);
        }
        std::printf("\n");
    }
    std::printf("%zu diagnostics\n", diagnostics.entries().size());
    return 0;
}
