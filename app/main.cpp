#include <QCoreApplication>

#include "app/RunLoop.h"

int main(int argc, char* argv[]) {
    // Only for the argument list: the program has no event loop.
    QCoreApplication application(argc, argv);
    return rayfold::runProgram(QCoreApplication::arguments());
}
