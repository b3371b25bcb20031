#include <malloc.h>

#include <exception>
#include <iostream>

#include <QCoreApplication>

#include "app/cli/RunLoop.h"
#include "app/output/SafeFile.h"

int main(int argc, char* argv[]) {
    // Buffers of a chunk or more come from the kernel and go back to it when freed. glibc would
    // otherwise raise this bound as they are freed and keep them in its arenas, one per thread,
    // so that peak memory would creep up with the length of the run.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // Only for the argument list: the program has no event loop.
    QCoreApplication application(argc, argv);
    // A file size limit must fail a write, not end the run.
    rayfold::ignoreFileSizeSignal();
    try {
        return rayfold::runProgram(QCoreApplication::arguments());
    } catch (const std::exception& error) {
        // Out of memory outside the run itself: end with a message and a failure status.
        std::cout << std::endl << "Error: " << error.what() << std::endl;
        return 1;
    }
}
