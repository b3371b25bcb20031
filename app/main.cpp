#include <exception>
#include <iostream>

#include <QCoreApplication>

#include "app/RunLoop.h"
#include "app/output/SafeFile.h"

int main(int argc, char* argv[]) {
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
