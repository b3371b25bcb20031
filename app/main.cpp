#include <exception>
#include <iostream>

#include <QCoreApplication>

#include "app/RunLoop.h"

int main(int argc, char* argv[]) {
    // Only for the argument list: the program has no event loop.
    QCoreApplication application(argc, argv);
    try {
        return rayfold::runProgram(QCoreApplication::arguments());
    } catch (const std::exception& error) {
        // Out of memory outside the run itself: end with a message and a failure status.
        std::cout << std::endl << "Error: " << error.what() << std::endl;
        return 1;
    }
}
