// The C++ side of the Python tests: prints what the library's own calls give, every value as
// a hexadecimal float so that the tests compare bit for bit.
//
//   rayfold-python-reference queries INDEX TX_SET RX_SET TX_POINT
//       one line per query of every result type, receiver point, element pair and instance
//       (one past each count included): "Q type point t r i ok width values..."
//   rayfold-python-reference compute < requests
//       per request line "utm ZONE SCALE ELLIPSOID fwd|inv A B",
//       "aeq LON LAT EASTING NORTHING ELLIPSOID fwd|inv A B" or "atm F P T H":
//       "ok X Y", "ok RE IM" or "error"
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include <QString>

#include <rayfold/atmosphere/AtmosphericRefractiveIndex.h>
#include <rayfold/binary/PathDataReader.h>
#include <rayfold/gctp/Ellipsoid.h>
#include <rayfold/gctp/Exception.h>
#include <rayfold/gctp/TransformAzimuthalEquidistant.h>
#include <rayfold/gctp/TransformUTM.h>

using namespace tarvix;

namespace {

void printQuery(binary::PathDataReader& reader, int32_t type, uint32_t point, uint16_t t,
                uint16_t r, uint16_t i) {
    binary::ResultRows rows;
    const bool ok =
        reader.queryPathData(rows, static_cast<binary::ResultType>(type), point, t, r, i);
    std::printf("Q %d %u %u %u %u %d %u", type, point, t, r, i, ok ? 1 : 0, rows.width);
    for (double value : rows.values) {
        std::printf(" %a", value);
    }
    std::printf("\n");
}

int printQueries(const char* index, int32_t tx, int32_t rx, int32_t txPoint) {
    binary::PathDataReader reader(QString::fromLocal8Bit(index), binary::BuildMode::BinaryIndex, tx,
                                  rx, txPoint, -1, binary::discardedDiagnostics());
    if (!reader.isValid()) {
        std::fprintf(stderr, "reader not valid\n");
        return 1;
    }
    const uint32_t points = reader.receiverPointCount();
    const uint16_t nTx = reader.txElementCount();
    const uint16_t nRx = reader.rxElementCount();
    const uint16_t nInst = reader.instanceCount();
    for (uint32_t p = 0; p <= points; ++p) {
        for (uint16_t t = 0; t <= nTx; ++t) {
            for (uint16_t r = 0; r <= nRx; ++r) {
                for (uint16_t i = 0; i <= nInst; ++i) {
                    for (int32_t type = 2; type <= 13; ++type) {
                        printQuery(reader, type, p, t, r, i);
                    }
                }
            }
        }
    }
    return 0;
}

std::unique_ptr<GCTP::Ellipsoid> ellipsoidNamed(const std::string& name) {
    if (name == "sphere") {
        return std::make_unique<GCTP::EllipsoidStandardSphere>();
    }
    return std::make_unique<GCTP::EllipsoidWGS84>();
}

std::unique_ptr<GCTP::Transform> projectionFrom(std::istringstream& in, const std::string& kind) {
    std::unique_ptr<GCTP::Transform> transform;
    std::string ellipsoid;
    if (kind == "utm") {
        int zone = 0;
        double scale = 0;
        in >> zone >> scale >> ellipsoid;
        transform = std::make_unique<GCTP::TransformUTM>(zone, scale);
    } else {
        double lon = 0, lat = 0, easting = 0, northing = 0;
        in >> lon >> lat >> easting >> northing >> ellipsoid;
        transform =
            std::make_unique<GCTP::TransformAzimuthalEquidistant>(lon, lat, easting, northing);
    }
    transform->SetEllipsoid(*ellipsoidNamed(ellipsoid));
    return transform;
}

// Numbers arrive as Python's repr of a float, which strtod reads back exactly.
double number(std::istringstream& in) {
    std::string text;
    in >> text;
    return std::strtod(text.c_str(), nullptr);
}

void answer(const std::string& line) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "atm") {
        const double f = number(in), p = number(in), t = number(in), h = number(in);
        const auto n = atmosphere::atmosphericRefractiveIndex(f, p, t, h);
        std::printf("ok %a %a\n", n.real(), n.imag());
        return;
    }
    try {
        auto transform = projectionFrom(in, kind);
        std::string direction;
        in >> direction;
        const double a = number(in), b = number(in);
        double x = 0, y = 0;
        if (direction == "fwd") {
            transform->Forward(a, b, x, y);
        } else {
            transform->Inverse(a, b, x, y);
        }
        std::printf("ok %a %a\n", x, y);
    } catch (const GCTP::Exception&) {
        std::printf("error\n");
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "queries" && argc == 6) {
        return printQueries(argv[2], std::stoi(argv[3]), std::stoi(argv[4]), std::stoi(argv[5]));
    }
    if (mode == "compute") {
        for (std::string line; std::getline(std::cin, line);) {
            answer(line);
        }
        return 0;
    }
    std::fprintf(stderr, "usage: rayfold-python-reference queries INDEX TX RX TXPOINT | compute\n");
    return 2;
}
