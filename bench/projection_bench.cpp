// Cost of bringing points into the local frame and of one refractive index evaluation.
#include <benchmark/benchmark.h>

#include <rayfold/atmosphere/AtmosphericRefractiveIndex.h>
#include <rayfold/binary/GeoPoint.h>
#include <rayfold/gctp/Ellipsoid.h>
#include <rayfold/gctp/TransformAzimuthalEquidistant.h>
#include <rayfold/gctp/TransformUTM.h>

using namespace tarvix;

namespace {

// Times single calls that project a geographic or UTM point into a local azimuthal equidistant
// frame, and single refractive index evaluations. The transforms are built before the timed loop,
// so their setup is not measured. Inside the loop the input moves by a tiny step, which makes
// every call a new computation, and DoNotOptimize keeps its result alive.
GCTP::TransformAzimuthalEquidistant makeFrame() {
    GCTP::TransformAzimuthalEquidistant frame(-75.0, 40.0, 0.0, 0.0);
    frame.SetEllipsoid(GCTP::EllipsoidWGS84());
    return frame;
}

void BM_LatLonToCartesian(benchmark::State& state) {
    auto frame = makeFrame();
    binary::LatLonPoint point;
    point.longitude = -74.9;
    point.latitude = 40.05;
    point.height = 10.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    for (auto _ : state) {
        point.longitude += 1e-9;  // defeat hoisting of the whole call
        point.toCartesian(&frame, nullptr, x, y, z);
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
    }
}
BENCHMARK(BM_LatLonToCartesian);

void BM_UTMToCartesian(benchmark::State& state) {
    auto frame = makeFrame();
    // The zone is the same as point.zone below, and both transforms use the WGS84 ellipsoid, so
    // the two projections describe the same earth.
    GCTP::TransformUTM utm(18, 0.9996);
    utm.SetEllipsoid(GCTP::EllipsoidWGS84());
    binary::UTMPoint point;
    point.zone = 18;
    point.easting = 508000.0;
    point.northing = 4433000.0;
    point.height = 10.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    for (auto _ : state) {
        // The step is far above the spacing of doubles near 508000 (about 6e-11), so it is not
        // rounded away, yet ten million iterations move the point only 10 metres.
        point.easting += 1e-6;
        point.toCartesian(&frame, &utm, x, y, z);
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
    }
}
BENCHMARK(BM_UTMToCartesian);

void BM_AtmosphericRefractiveIndex(benchmark::State& state) {
    double frequency = 60e9;
    for (auto _ : state) {
        frequency += 1.0;
        auto n = atmosphere::atmosphericRefractiveIndex(frequency, 1013.25, 15.0, 50.0);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_AtmosphericRefractiveIndex);

}  // namespace

BENCHMARK_MAIN();
