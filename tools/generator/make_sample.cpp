// Writes the sample results directory: for now an index whose four lists are empty.
#include <exception>
#include <iostream>
#include <string>

#include "binary/BinaryIndex.h"
#include "writer/IndexWriter.h"

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::cerr << "usage: rayfold_make_sample output_directory\n";
        return 2;
    }
    const std::string path = std::string(argv[1]) + "/sample.bin.idx";
    try {
        const tarvix::binary::BinaryIndex index;
        tarvix::writer::saveFile(
            path, tarvix::writer::indexBytes(index, tarvix::writer::PreambleForm::Current));
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    std::cout << "wrote " << path << "\n";
    return 0;
}
