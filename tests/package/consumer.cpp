// Reads a binary index through the installed headers and library and prints what it holds.
#include <iostream>

#include <rayfold/binary/BinaryIndex.h>
#include <rayfold/binary/BinaryStream.h>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::cerr << "usage: consumer index_file\n";
        return 2;
    }
    tarvix::binary::BinaryStream stream;
    stream.open(argv[1], tarvix::binary::BinaryStream::Read, false);
    if (!stream.isOpen()) {
        std::cerr << "cannot open " << argv[1] << "\n";
        return 1;
    }
    tarvix::binary::BinaryIndex index;
    tarvix::binary::readBinaryIndex(stream, index);
    std::cout << index.header.kindName << " " << index.header.version << " "
              << index.pathFiles.size() << "\n";
    return 0;
}
