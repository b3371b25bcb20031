// Radar cross section queries (ResultType 11 and 12). Expected values are worked out here from
// the radar equation; the refractive index and the projections are used as tested building
// blocks.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "support/ResultSetFixture.h"
#include "support/TestFiles.h"
#include <rayfold/atmosphere/AtmosphericRefractiveIndex.h>
#include <rayfold/binary/PathDataReader.h>
#include <rayfold/binary/RadarCrossSection.h>
#include <rayfold/gctp/Ellipsoid.h>
#include <rayfold/gctp/Exception.h>
#include <rayfold/gctp/TransformAzimuthalEquidistant.h>
#include <rayfold/gctp/TransformUTM.h>

namespace {

using tarvix::binary::PathDataReader;
using tarvix::binary::ResultRows;
namespace binary = tarvix::binary;
namespace writer = tarvix::writer;
namespace GCTP = tarvix::GCTP;
using Position = std::array<double, 3>;

constexpr double kPi = 3.14159265358979323846;
constexpr double kLightSpeed = 299792458.0;
constexpr double kOriginLat = 40.0;
constexpr double kOriginLon = -105.0;

// Path identifiers: the low four bits are the path type.
constexpr uint32_t kAggregate = 0x12;
// Its low four bits are 1, which neither result type selects, so this path checks that the query
// filters by type.
constexpr uint32_t kSpecular = 0x21;
constexpr uint32_t kTimeBin = 0x25;
constexpr uint32_t kAggregateSilentAtFirstElement = 0x42;
constexpr uint32_t kTimeBinLate = 0x35;
// The order matters: the position in this list is the k of pathValue, and tests name expected
// paths by it. Types 2 sit at positions 0 and 3, types 5 at positions 2 and 4.
const std::vector<uint32_t> kPathIds{kAggregate, kSpecular, kTimeBin,
                                     kAggregateSilentAtFirstElement, kTimeBinLate};

// Power (W), phase (rad) and time of arrival (s) of path k at receiver element r, instance i.
writer::PathInstanceValues pathValue(size_t k, int r, int i) {
    // The value depends on path, element and instance, so reading the wrong one shows up in the
    // result. Path 0 at element 1, instance 0 has 1e-9 * 1 * 1.5 * 1 = 1.5e-9 W. The silent path
    // has exactly 0 at element 0 but a normal power at the other elements.
    const double power = (kPathIds[k] == kAggregateSilentAtFirstElement && r == 0)
                             ? 0.0
                             : 1e-9 * static_cast<double>(k + 1) * (1.0 + 0.5 * r) * (1.0 + i);
    // The phase is not kept within one turn: path 4 at element 0, instance 3 has 0.3 + 2.8 + 0.6 =
    // 3.7 rad, which is above pi.
    const double phase = 0.3 + 0.7 * static_cast<double>(k) - 1.1 * r + 0.2 * i;
    const double time = 1e-6 * static_cast<double>(k + 1) + 1e-8 * r + 1e-9 * i;
    return {power, phase, time};
}

// phases: when given, the phase of every path at receiver element r.
writer::PathResultsDescription pathFile(uint32_t points, uint16_t nRx, uint16_t nInst,
                                        const std::vector<double>& phases = {}) {
    // Each point receives the same paths with the same values, so differences between points in
    // the results come from their locations alone.
    writer::PathResultsDescription file;
    file.rxElementCount = nRx;
    file.instanceCount = nInst;
    for (uint32_t p = 0; p < points; ++p) {
        std::vector<writer::PathDescription> paths;
        for (size_t k = 0; k < kPathIds.size(); ++k) {
            writer::PathDescription path;
            path.pathId = kPathIds[k];
            for (int r = 0; r < nRx; ++r) {
                writer::PathElementValues element;
                for (int i = 0; i < nInst; ++i) {
                    element.instances.push_back(pathValue(k, r, i));
                    if (!phases.empty()) {
                        // Overrides the phase for all paths and instances of element r, so a
                        // non-empty list needs at least nRx entries.
                        element.instances.back().phase = phases[static_cast<size_t>(r)];
                    }
                }
                path.elements.push_back(element);
            }
            paths.push_back(path);
        }
        file.points.push_back(paths);
    }
    return file;
}

// Antenna values of one instance.
struct TxEntry {
    // The level in dB and the linear scale together form the loss divisor of this side, see
    // crossSectionDb.
    double gain, inputPower, frequency, levelDb, scale;
};
struct RxEntry {
    // powerFactor is written to the antenna file but has no part in the expected cross section.
    double gain, powerFactor, levelDb, scale;
};
struct Air {
    double temperature, pressure, humidity;
};

// Builds a point of the requested class from three values in the order of its fields. For
// latitude/longitude points that means latitude first, the reverse of the argument order of the
// map transforms. The zone is used for UTM points and ignored for the others.
template <class Point>
std::unique_ptr<binary::GeoPoint> point(std::initializer_list<double> values, int8_t zone = 0) {
    auto made = std::make_unique<Point>();
    const std::vector<double> v(values);
    if constexpr (std::is_same_v<Point, binary::LatLonPoint>) {
        made->latitude = v[0];
        made->longitude = v[1];
        made->height = v[2];
    } else if constexpr (std::is_same_v<Point, binary::UTMPoint>) {
        made->easting = v[0];
        made->northing = v[1];
        made->height = v[2];
        made->zone = zone;
    } else {
        made->x = v[0];
        made->y = v[1];
        made->z = v[2];
    }
    return made;
}

// Takes over the point, so the caller's pointer is empty afterwards.
binary::TxRxElement element(std::unique_ptr<binary::GeoPoint> at) {
    binary::TxRxElement made;
    made.gPoint = std::move(at);
    return made;
}

// One location of points first..first, with the given elements, all of one coordinate system.
binary::StationaryLocations oneLocation(uint32_t first, uint8_t code,
                                        std::vector<binary::TxRxElement> tx,
                                        std::vector<binary::TxRxElement> rx) {
    binary::StationaryLocations set(code);
    set.startPoint = first;
    set.stopPoint = first;
    // The counts must be taken here, before the element vectors are moved into the location
    // further down.
    set.txElementCount = static_cast<uint16_t>(tx.size());
    set.rxElementCount = static_cast<uint16_t>(rx.size());
    set.locationValues.push_back(0.0);
    // The location gets the same coordinate code as the set, so the points in its elements must be
    // of the class that code stands for.
    binary::StationaryLocation location(code);
    location.pointId = static_cast<int32_t>(first);
    location.txElements = std::move(tx);
    location.rxElements = std::move(rx);
    set.locations.push_back(std::move(location));
    return set;
}

// Base for tests that write a complete result set to a temporary folder and query it through a
// reader. The add functions write a file and enter it in the index held in memory; open() then
// saves that index and builds the reader. Whatever a test needs must therefore be added before
// open().
class RadarCrossSectionTest : public rayfold::test::TempDirTest {
  protected:
    void SetUp() override {
        // The base class goes first because the result set writer is built on its dir_.
        TempDirTest::SetUp();
        set_ = std::make_unique<rayfold::test::ResultSetWriter>(dir_);
    }

    // A set id of 0 marks the side that the file does not serve. Receiving files in this document
    // are listed as 0, 2, 2 and transmitting files as 1, 0, 1.
    void addLocation(const std::string& name, const binary::StationaryLocations& locations,
                     int32_t txSetId, int32_t rxSetId, int32_t locationSetId) {
        writer::saveFile(set_->path(name), writer::stationaryLocationsBytes(
                                               locations, writer::PreambleForm::Current));
        set_->listLocation(name, txSetId, rxSetId, locationSetId, 's');
    }

    // The position of a record in the list is the instance number that queries use.
    void addInstances(const std::vector<Air>& records) {
        binary::Instances instances;
        for (const Air& air : records) {
            binary::InstanceRecord record;
            record.temperature = air.temperature;
            record.pressure = air.pressure;
            record.humidity = air.humidity;
            instances.instances.push_back(record);
        }
        writer::saveFile(set_->path("set.inst"),
                         writer::instancesBytes(instances, writer::PreambleForm::Current));
        set_->index().instanceFiles.push_back("set.inst");
    }

    // Writes one transmitting antenna with set id 1 and one receiving antenna with set id 2, with
    // one entry per instance. The phase reference belongs to the transmitting one and is cloned,
    // so the caller keeps its own point. With a null pointer the antenna is written without a
    // point, and the code must then suit that.
    void addAntennas(const binary::GeoPoint* phaseReference, uint16_t phaseReferenceCode,
                     const std::vector<TxEntry>& tx, const std::vector<RxEntry>& rx) {
        binary::AntennaData transmitting(phaseReferenceCode);
        transmitting.phaseReference.gPointPhaseRef =
            phaseReference ? phaseReference->clone() : nullptr;
        transmitting.role = 't';
        transmitting.setId = 1;
        transmitting.firstCount = 1;
        transmitting.secondCount = static_cast<uint32_t>(tx.size());
        for (const TxEntry& entry : tx) {
            transmitting.gainFactor.push_back(entry.gain);
            transmitting.inputPower.push_back(entry.inputPower);
            transmitting.frequency.push_back(entry.frequency);
            transmitting.levelDb.push_back(entry.levelDb);
            transmitting.scale.push_back(entry.scale);
        }
        binary::AntennaData receiving(binary::Cartesian);
        receiving.role = 'r';
        receiving.setId = 2;
        receiving.firstCount = 1;
        receiving.secondCount = static_cast<uint32_t>(rx.size());
        for (const RxEntry& entry : rx) {
            receiving.gainFactor.push_back(entry.gain);
            receiving.rxPowerFactor.push_back(entry.powerFactor);
            // The receiving side gets frequency 0, while the expected values use the transmitting
            // frequency. A reader that took the frequency from the wrong antenna would fail the
            // comparison.
            receiving.frequency.push_back(0.0);
            receiving.levelDb.push_back(entry.levelDb);
            receiving.scale.push_back(entry.scale);
        }
        for (const auto* antenna : {&transmitting, &receiving}) {
            const std::string name = antenna->role == 't' ? "tx.ant" : "rx.ant";
            writer::saveFile(set_->path(name),
                             writer::antennaBytes(*antenna, writer::PreambleForm::Current));
            binary::AntennaFileEntry entry;
            entry.fileName = name;
            set_->index().antennaFiles.push_back(entry);
        }
    }

    // Saves the index as it stands now, so files added later are not listed in it. The 1 and 2
    // passed to the reader match the set ids that addAntennas writes.
    std::unique_ptr<PathDataReader> open() {
        const std::string index = set_->saveIndex();
        auto reader = std::make_unique<PathDataReader>(QString::fromStdString(index),
                                                       binary::BuildMode::BinaryIndex, 1, 2, -1, -1,
                                                       &messages_);
        // A function that returns a value cannot use ASSERT_TRUE, so an invalid reader is reported
        // here and still returned.
        EXPECT_TRUE(reader->isValid()) << messages_.toStdString();
        return reader;
    }

    std::unique_ptr<rayfold::test::ResultSetWriter> set_;
    // The reader receives the address of this string, so it is a member and outlives the call to
    // open().
    QString messages_;
};

// --- the expected values, worked out from the radar equation -------------------------------

double wrapped(double phase) {
    // std::remainder may return either end of the range for half a turn. Mapping -pi to pi leaves
    // one form for that angle, with results in (-pi, pi]. For example, 3.7 becomes 3.7 - 2 pi,
    // about -2.583.
    const double x = std::remainder(phase, 2.0 * kPi);  // [-pi, pi]
    return x == -kPi ? kPi : x;
}

// Complex wavenumber in rad/m: the refractive index times 2 pi f / c. Its imaginary part is
// negative where the air attenuates and positive where it amplifies. Note that the refractive
// index function takes pressure before temperature, unlike the field order of Air.
std::complex<double> wavenumber(double frequency, const Air& air) {
    return tarvix::atmosphere::atmosphericRefractiveIndex(frequency, air.pressure, air.temperature,
                                                          air.humidity) *
           (2.0 * kPi * frequency / kLightSpeed);
}

// Solves the radar equation for the cross section at distance l in metres and returns it in dB.
// The power must be above 0, since the logarithm of 0 is minus infinity; tests of silent paths
// compare with -250 instead of calling this.
double crossSectionDb(double power, double l, double frequency, const Air& air, const TxEntry& tx,
                      const RxEntry& rx) {
    const double k = wavenumber(frequency, air).imag();
    const double lambda = kLightSpeed / frequency;
    // Undoes the loss of the receiving side. A level of -1 dB with scale 0.8 gives a divisor of
    // 10^-0.1 * 0.8, about 0.635.
    const double received = power / (std::pow(10.0, rx.levelDb / 10.0) * rx.scale);
    const double sent = tx.inputPower / (std::pow(10.0, tx.levelDb / 10.0) * tx.scale);
    // The factor 4 comes from a way out and back of 2 l and from power being the square of the
    // amplitude. With a negative k the exponent is positive, so the correction raises the cross
    // section to make up for absorption.
    const double sigma = received * std::pow(4.0 * kPi, 3) * std::pow(l, 4) *
                         std::exp(-4.0 * l * k) / (sent * rx.gain * tx.gain * lambda * lambda);
    return 10.0 * std::log10(sigma);
}

double distance(const Position& a, const Position& b) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// The tolerance scales with the expected value, so an expected 0 would demand an exact match. Zero
// results are therefore compared with EXPECT_EQ.
void expectRelative(double actual, double expected, const std::string& what) {
    EXPECT_NEAR(actual, expected, 1e-9 * std::abs(expected)) << what;
}

// --- a point-to-set pair on the globe -------------------------------------------------------
//
// Receiver points: 0 a latitude/longitude receive element; 1 a UTM transmit element in zone 13
// (and a receive element in zone 14 that must not be used); 2 a UTM receive element in zone 14;
// 3 a receive element at the antipode of the origin; 4 a location without elements; 5 no
// location. The transmitting side is one latitude/longitude location.
const Air kAir{20.0, 1000.0, 40.0};
// Used as instance 3, together with the 22.235 GHz entry at the same position in kTx.
const Air kAmplifyingAir{15.0, -100.0, 50.0};  // negative pressure: n'' > 0 at 22.235 GHz
// Position is the instance number. Entries 1 and 2 carry a zero and a negative frequency that a
// query must refuse, entry 3 belongs to the amplifying air, and entry 4 is valid but has no
// instance record to go with it.
const std::vector<TxEntry> kTx{{2.5, 0.8, 28e9, 3.0, 1.2},
                               {2.5, 0.8, 0.0, 3.0, 1.2},
                               {2.5, 0.8, -1e9, 3.0, 1.2},
                               {2.5, 0.8, 22.235e9, 3.0, 1.2},
                               {2.5, 0.8, 28e9, 3.0, 1.2}};
const std::vector<RxEntry> kRx{{1.7, 0.6, -2.0, 0.9},
                               {1.7, 0.6, -2.0, 0.9},
                               {1.7, 0.6, -2.0, 0.9},
                               {1.7, 0.6, -2.0, 0.9},
                               {1.7, 0.6, -2.0, 0.9}};
// The path file holds more instances than the other files, so queries for 4 and 5 fail for lack of
// records or antenna entries and not for lack of path data.
constexpr uint16_t kInstanceCount = 6;  // records for 0..3, antenna entries for 0..4
// The reference, the single side and the UTM point lie at different distances from one another, so
// that exchanging two of them changes the result.
constexpr double kRefLat = 40.002, kRefLon = -105.003, kRefHeight = 30.0;
constexpr double kSideLat = 40.0005, kSideLon = -105.001, kSideHeight = 12.0;
// UTM eastings count from 500000 m at the central meridian, which is -105 degrees for zone 13.
// This point is thus 3000 m of easting west of the meridian through the origin.
constexpr double kUtm13East = 497000.0, kUtm13North = 4428000.0, kUtm13Height = 8.0;

// Writes a result set whose locations use latitude/longitude and UTM coordinates, and keeps its
// own transforms to work out the same positions independently. The constants for the phase
// reference, the single side and point 1 feed both the files and the expected values, so the two
// stay in step.
class GlobeRadarTest : public RadarCrossSectionTest {
  protected:
    void SetUp() override {
        RadarCrossSectionTest::SetUp();
        const auto latLon = binary::LatLon;
        std::vector<binary::TxRxElement> none;
        auto one = [](std::unique_ptr<binary::GeoPoint> at) {
            std::vector<binary::TxRxElement> list;
            list.push_back(element(std::move(at)));
            return list;
        };
        addLocation(
            "rx0.sloc",
            oneLocation(0, latLon, none, one(point<binary::LatLonPoint>({40.01, -104.99, 5}))), 0,
            2, 2);
        // The two elements are in different zones on purpose: using the zone 14 element by mistake
        // would change the distance and also create a transform that OneUtmTransformPerZoneMet
        // would notice.
        addLocation(
            "rx1.sloc",
            oneLocation(1, binary::UTM,
                        one(point<binary::UTMPoint>({kUtm13East, kUtm13North, kUtm13Height}, 13)),
                        one(point<binary::UTMPoint>({230000, 4430000, 0}, 14))),
            0, 2, 2);
        addLocation("rx2.sloc",
                    oneLocation(2, binary::UTM, none,
                                one(point<binary::UTMPoint>({230000, 4430000, 3}, 14))),
                    0, 2, 2);
        // The antipode of (40, -105) is latitude -40 and longitude -105 + 180 = 75.
        addLocation(
            "rx3.sloc",
            oneLocation(3, latLon, none, one(point<binary::LatLonPoint>({-kOriginLat, 75.0, 0}))),
            0, 2, 2);
        addLocation("rx4.sloc", oneLocation(4, binary::Cartesian, {}, {}), 0, 2, 2);
        addLocation(
            "tx.sloc",
            oneLocation(0, latLon,
                        one(point<binary::LatLonPoint>({kSideLat, kSideLon, kSideHeight})), none),
            1, 0, 1);
        // The four records serve instances 0 to 3; the last is the amplifying one.
        addInstances({kAir, kAir, kAir, kAmplifyingAir});
        const auto reference = point<binary::LatLonPoint>({kRefLat, kRefLon, kRefHeight});
        addAntennas(reference.get(), binary::LatLon, kTx, kRx);
        // Six points with three receiver elements. A query reads elements r and r + 1, so r may be
        // 0 or 1, and r = 2 is the first that fails.
        set_->addPaths("paths.bin", 1, 2, 1, pathFile(6, 3, kInstanceCount));
        reader_ = open();
        // The expected positions rely on the same ellipsoid as the reader, so both transforms are
        // set to WGS 84 before a test uses them.
        local_.SetEllipsoid(GCTP::EllipsoidWGS84());
        zone13_.SetEllipsoid(GCTP::EllipsoidWGS84());
    }

    // Projects to the plane around the origin and keeps the height unchanged as the third
    // coordinate. Forward takes longitude before latitude, the reverse of the parameters here.
    Position localOf(double lat, double lon, double height) {
        Position p{0, 0, height};
        local_.Forward(lon, lat, p[0], p[1]);
        return p;
    }
    Position phaseReference() { return localOf(kRefLat, kRefLon, kRefHeight); }
    Position singleSide() { return localOf(kSideLat, kSideLon, kSideHeight); }
    // Goes from UTM back to longitude and latitude and then into the local frame, because eastings
    // and northings of a zone cannot be compared with local coordinates directly.
    Position point1() {
        double lon = 0;
        double lat = 0;
        zone13_.Inverse(kUtm13East, kUtm13North, lon, lat);
        return localOf(lat, lon, kUtm13Height);
    }

    const binary::BinaryOutputFileWrapper& wrapper() const { return reader_->wrapper(); }

    std::unique_ptr<PathDataReader> reader_;
    GCTP::TransformAzimuthalEquidistant local_{kOriginLon, kOriginLat, 0.0, 0.0};
    GCTP::TransformUTM zone13_{13, 0.9996};
};

// With path kind 1 the distance l is M, the distance from the single side to the phase reference,
// while phases and times use the sum M + J. J is the distance from the queried point to the phase
// reference.
TEST_F(GlobeRadarTest, BothTypesMatchTheRadarEquation) {
    const Position p0 = phaseReference();
    const double j = distance(point1(), p0);
    const double m = distance(singleSide(), p0);
    const double f = kTx[0].frequency;
    const std::complex<double> k = wavenumber(f, kAir);
    const double n = tarvix::atmosphere::atmosphericRefractiveIndex(f, kAir.pressure,
                                                                    kAir.temperature, kAir.humidity)
                         .real();
    // The phase gained over the whole way is reduced to one turn before it is added to the stored
    // phase, and the sum is then wrapped once more.
    const double offset = std::fmod(k.real() * (m + j), 2.0 * kPi);
    ASSERT_LT(k.imag(), 0.0);
    // If M and J were nearly equal, a mix-up of the two would go unnoticed.
    ASSERT_GT(std::abs(m - j), 100.0);  // l = M must show

    for (const auto resultType :
         {binary::ResultType::RadarCrossSection, binary::ResultType::TimeBinRadarCrossSection}) {
        const bool aggregate = resultType == binary::ResultType::RadarCrossSection;
        // Positions in kPathIds that the query must return, in file order: types 2 for the radar
        // cross section and types 5 for time bins.
        const std::vector<size_t> paths =
            aggregate ? std::vector<size_t>{0, 3} : std::vector<size_t>{2, 4};
        ResultRows rows;
        ASSERT_TRUE(reader_->queryPathData(rows, resultType, 1, 0, 1, 0)) << aggregate;
        // A row holds cross section and phase of element r, then the same pair for element r + 1.
        // Time-bin rows add one arrival time.
        ASSERT_EQ(rows.width, aggregate ? 4u : 5u);
        ASSERT_EQ(rows.rowCount(), paths.size());
        for (size_t row = 0; row < paths.size(); ++row) {
            const std::string what = "type " + std::to_string(binary::codeOf(resultType)) +
                                     " row " + std::to_string(row);
            // The query asks for receiver element 1, so the row combines elements 1 and 2.
            const auto first = pathValue(paths[row], 1, 0);
            const auto second = pathValue(paths[row], 2, 0);
            expectRelative(rows.row(row)[0],
                           crossSectionDb(first.power, m, f, kAir, kTx[0], kRx[0]), what);
            expectRelative(rows.row(row)[1], wrapped(first.phase + offset), what);
            expectRelative(rows.row(row)[2],
                           crossSectionDb(second.power, m, f, kAir, kTx[0], kRx[0]), what);
            expectRelative(rows.row(row)[3], wrapped(second.phase + offset), what);
            if (!aggregate) {
                // The arrival time is that of element r alone, less the travel time over M + J at
                // the speed of light divided by n.
                expectRelative(rows.row(row)[4], first.timeOfArrival - n * (m + j) / kLightSpeed,
                               what);
            }
        }
    }
}

// Path 3 has zero power at element 0, which gives -250 dB and phase 0. The test shows that this is
// decided per element and not per path.
TEST_F(GlobeRadarTest, SilentPathHasNoCrossSectionAndNoPhase) {
    const Position p0 = phaseReference();
    const double j = distance(localOf(40.01, -104.99, 5), p0);
    const double m = distance(singleSide(), p0);
    // Point 0 has its own J, taken from its latitude/longitude receive element.
    const double offset = std::fmod(wavenumber(kTx[0].frequency, kAir).real() * (m + j), 2 * kPi);
    ResultRows rows;
    ASSERT_TRUE(reader_->queryPathData(rows, binary::ResultType::RadarCrossSection, 0, 0, 0, 0));
    ASSERT_EQ(rows.rowCount(), 2u);
    EXPECT_EQ(rows.row(1)[0], -250.0);
    EXPECT_EQ(rows.row(1)[1], 0.0);
    // The other element of the same path still has a power.
    const auto second = pathValue(3, 1, 0);
    expectRelative(rows.row(1)[2],
                   crossSectionDb(second.power, m, kTx[0].frequency, kAir, kTx[0], kRx[0]),
                   "element r + 1");
    expectRelative(rows.row(1)[3], wrapped(second.phase + offset), "element r + 1");
}

// A positive imaginary part rules out a cross section, so both dB columns are -250 although the
// powers are above 0. Phases and times depend on the real part and must still be corrected for the
// path.
TEST_F(GlobeRadarTest, AmplifyingAtmosphereGivesNoCrossSectionButKeepsPhasesAndTimes) {
    const double f = kTx[3].frequency;
    const std::complex<double> k = wavenumber(f, kAmplifyingAir);
    ASSERT_GT(k.imag(), 0.0);
    const Position p0 = phaseReference();
    const double j = distance(point1(), p0);
    const double m = distance(singleSide(), p0);
    const double offset = std::fmod(k.real() * (m + j), 2.0 * kPi);
    // Recovers the real refractive index by dividing the factor 2 pi f / c back out of the
    // wavenumber.
    const double n = k.real() * kLightSpeed / (2.0 * kPi * f);

    ResultRows rows;
    ASSERT_TRUE(
        reader_->queryPathData(rows, binary::ResultType::TimeBinRadarCrossSection, 1, 0, 0, 3));
    ASSERT_EQ(rows.rowCount(), 2u);
    for (size_t row = 0; row < 2; ++row) {
        // The two time-bin paths are at positions 2 and 4 of kPathIds.
        const size_t path = row == 0 ? 2 : 4;
        EXPECT_EQ(rows.row(row)[0], -250.0);
        EXPECT_EQ(rows.row(row)[2], -250.0);
        EXPECT_NEAR(rows.row(row)[1], wrapped(pathValue(path, 0, 3).phase + offset), 1e-9);
        EXPECT_NEAR(rows.row(row)[3], wrapped(pathValue(path, 1, 3).phase + offset), 1e-9);
        expectRelative(rows.row(row)[4],
                       pathValue(path, 0, 3).timeOfArrival - n * (m + j) / kLightSpeed, "time");
    }
}

TEST_F(GlobeRadarTest, QueriesThatCannotBeAnsweredFail) {
    struct Case {
        const char* what;
        int32_t resultType;
        uint32_t point;
        uint16_t rxElement;
        uint16_t instance;
    };
    // Instance 4 has antenna entries but no instance record, and instance 5 has neither, though
    // the path file contains both. The two result types, 11 and 12, are mixed among the cases.
    const Case cases[] = {
        {"no receiver element r + 1", 11, 0, 2, 0},
        {"no receiver element r + 1, time bins", 12, 0, 2, 0},
        {"frequency 0", 11, 0, 0, 1},
        {"negative frequency", 12, 0, 0, 2},
        {"no instance record", 11, 0, 0, 4},
        {"no receive power factor", 11, 0, 0, 5},
        {"location without elements", 11, 4, 0, 0},
        {"no location", 12, 5, 0, 0},
    };
    for (const Case& c : cases) {
        ResultRows rows;
        EXPECT_FALSE(
            reader_->queryPathData(rows, c.resultType, c.point, 0, c.rxElement, c.instance))
            << c.what;
    }
    // The counterpart of the first case: with three elements, r = 1 uses element 2 as r + 1 and
    // must still work.
    ResultRows rows;
    EXPECT_TRUE(reader_->queryPathData(rows, binary::ResultType::RadarCrossSection, 0, 0, 1, 0))
        << "r + 1 = last element";
}

// Transforms are created when a query first meets a zone and are then kept. The order of the
// queries matters, since each check counts what the earlier ones left behind.
TEST_F(GlobeRadarTest, OneUtmTransformPerZoneMet) {
    ResultRows rows;
    ASSERT_TRUE(reader_->queryPathData(rows, binary::ResultType::RadarCrossSection, 0, 0, 0, 0));
    // Point 0, the single side and the phase reference are all in latitude/longitude, so no UTM
    // transform is needed.
    EXPECT_TRUE(wrapper().utmTransforms().empty());

    ASSERT_TRUE(reader_->queryPathData(rows, binary::ResultType::RadarCrossSection, 1, 0, 0, 0));
    ASSERT_EQ(wrapper().utmTransforms().size(), 1u);  // the transmit element's zone only
    // The address is remembered so that later checks can tell a reused transform from a new one
    // for the same zone.
    const GCTP::Transform* zone13 = wrapper().utmTransforms().at(13).get();

    ASSERT_TRUE(
        reader_->queryPathData(rows, binary::ResultType::TimeBinRadarCrossSection, 1, 0, 1, 0));
    ASSERT_EQ(wrapper().utmTransforms().size(), 1u);
    EXPECT_EQ(wrapper().utmTransforms().at(13).get(), zone13);

    // Point 2 is in zone 14, which adds a second transform and must leave the first in place.
    ASSERT_TRUE(reader_->queryPathData(rows, binary::ResultType::RadarCrossSection, 2, 0, 0, 0));
    ASSERT_EQ(wrapper().utmTransforms().size(), 2u);
    EXPECT_EQ(wrapper().utmTransforms().at(13).get(), zone13);
    // The map holds base class pointers, so a cast is needed to reach the ellipsoid.
    const auto* zone14 =
        dynamic_cast<const GCTP::TransformUTM*>(wrapper().utmTransforms().at(14).get());
    ASSERT_NE(zone14, nullptr);
    EXPECT_STREQ(zone14->GetEllipsoid().Name(), "WGS '84");
}

// Each direction from the origin leads to its antipode at the same distance, so the azimuthal
// projection has no single image for it. The exception must pass through queryPathData unchanged.
TEST_F(GlobeRadarTest, AntipodeOfTheOriginRaisesToTheCaller) {
    ResultRows rows;
    EXPECT_THROW(reader_->queryPathData(rows, binary::ResultType::RadarCrossSection, 3, 0, 0, 0),
                 GCTP::InvalidParameter);
    // The reader stays usable.
    EXPECT_TRUE(reader_->queryPathData(rows, binary::ResultType::RadarCrossSection, 0, 0, 0, 0));
}

// --- pairs in the local frame, for the choice of the distance l -----------------------------

const Air kDryAir{15.0, 1013.25, 0.0};
// The gains 2 and 3, the losses and the 1 GHz frequency are the inputs of the worked numbers in
// CrossSectionByHand.
const TxEntry kCartesianTx{2.0, 0.5, 1e9, 1.5, 1.1};
const RxEntry kCartesianRx{3.0, 0.7, -1.0, 0.8};

// Uses Cartesian positions, so distances can be read off the coordinates without a map projection.
// Locations, antennas and paths are written anew by openPair for each pair that a test needs.
class LocalFrameRadarTest : public RadarCrossSectionTest {
  protected:
    // One receiver point with a receive element at `receiver`; the single-point side (kinds 1
    // and 9) has a transmit element at `single`.
    std::unique_ptr<PathDataReader> openPair(int32_t kind, const Position& phaseRef,
                                             const Position& receiver, const Position& single,
                                             const Air& air = kDryAir,
                                             const TxEntry& tx = kCartesianTx,
                                             const std::vector<double>& phases = {}) {
        auto cartesian = [](const Position& at) {
            std::vector<binary::TxRxElement> list;
            list.push_back(element(point<binary::CartesianPoint>({at[0], at[1], at[2]})));
            return list;
        };
        const auto points = oneLocation(0, binary::Cartesian, {}, cartesian(receiver));
        const auto side = oneLocation(0, binary::Cartesian, cartesian(single), {});
        // For kind 1 the queried points are the receiving side and the single location is the
        // transmitting one. For the other kinds the listing is swapped, so the queried points
        // belong to set 1.
        if (kind == 1) {
            addLocation("points.sloc", points, 0, 2, 2);
            addLocation("side.sloc", side, 1, 0, 1);
        } else {
            addLocation("points.sloc", points, 1, 0, 1);
            addLocation("side.sloc", side, 0, 2, 2);
        }
        addInstances({air});
        const auto reference =
            point<binary::CartesianPoint>({phaseRef[0], phaseRef[1], phaseRef[2]});
        addAntennas(reference.get(), binary::Cartesian, {tx}, {kCartesianRx});
        // One point with two receiver elements and one instance, so r = 0 is the one element that
        // can be queried together with its successor.
        set_->addPaths("paths.bin", 1, 2, kind, pathFile(1, 2, 1, phases));
        return open();
    }
};

// Worked for the first case: J = |(30, 40, 0)| = 50 and M = |(0, 0, 100)| = 100, so kind 1 gives l
// = 100 and a path sum of 150. Kind 9 with the same positions takes l = 50 but keeps the sum, and
// kind 8 ignores the single location and doubles J to 100.
TEST_F(LocalFrameRadarTest, PathKindChoosesTheDistance) {
    const Position ref{0, 0, 10};
    struct Case {
        int32_t kind;
        Position receiver;  // J = |receiver - ref|
        Position single;    // M = |single - ref| for kinds 1 and 9
        double l;
        double pathSum;  // M + J
    };
    const Case cases[] = {
        {1, {30, 40, 10}, {0, 0, 110}, 100.0, 150.0},  // l = M
        {9, {30, 40, 10}, {0, 0, 110}, 50.0, 150.0},   // l = J
        {8, {30, 40, 10}, {0, 0, 110}, 50.0, 100.0},   // no single point: M = J
        {9, {0, 0, 10}, {0, 0, 110}, 0.0, 100.0},      // l = J = 0
        {1, {30, 40, 10}, {0, 0, 10}, 0.0, 50.0},      // l = M = 0
    };
    const std::complex<double> k = wavenumber(kCartesianTx.frequency, kDryAir);
    ASSERT_LT(k.imag(), 0.0);
    // Confirms that the loss correction differs from 1, so that leaving it out could not pass.
    ASSERT_GT(std::exp(-4.0 * 100.0 * k.imag()), 1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + ", l " + std::to_string(c.l));
        // The cases write files of the same names, so each starts with a fresh folder and an empty
        // index. The reader of the previous case has already gone out of scope at this point.
        TearDown();
        SetUp();
        auto reader = openPair(c.kind, ref, c.receiver, c.single);
        ResultRows rows;
        ASSERT_TRUE(reader->queryPathData(rows, binary::ResultType::RadarCrossSection, 0, 0, 0, 0));
        ASSERT_EQ(rows.rowCount(), 2u);
        const double offset = std::fmod(k.real() * c.pathSum, 2.0 * kPi);
        for (int r = 0; r < 2; ++r) {
            const auto value = pathValue(0, r, 0);
            const double* row = rows.row(0);
            // At distance 0 in attenuating air there is neither a cross section nor a phase, even
            // though the path has power and the path sum may be above 0.
            if (c.l == 0.0) {
                EXPECT_EQ(row[2 * r], -250.0);
                EXPECT_EQ(row[2 * r + 1], 0.0);
            } else {
                expectRelative(row[2 * r],
                               crossSectionDb(value.power, c.l, kCartesianTx.frequency, kDryAir,
                                              kCartesianTx, kCartesianRx),
                               "sigma");
                EXPECT_NEAR(row[2 * r + 1], wrapped(value.phase + offset), 1e-9);
            }
        }
    }
}

// With every position at the phase reference there is no phase offset, and only an amplifying
// atmosphere keeps the phases of l = 0.
TEST_F(LocalFrameRadarTest, PhaseMinusPiBecomesPi) {
    // This frequency with kAmplifyingAir gives a positive imaginary wavenumber, which the next
    // line confirms.
    const TxEntry tx{2.0, 0.5, 22.235e9, 1.5, 1.1};
    ASSERT_GT(wavenumber(tx.frequency, kAmplifyingAir).imag(), 0.0);
    // All positions coincide, so M = J = 0 and the stored phases reach the output without an
    // offset: -pi for element 0 and 2.5 for element 1.
    auto reader = openPair(8, {5, 5, 5}, {5, 5, 5}, {5, 5, 5}, kAmplifyingAir, tx, {-kPi, 2.5});
    ResultRows rows;
    ASSERT_TRUE(reader->queryPathData(rows, binary::ResultType::RadarCrossSection, 0, 0, 0, 0));
    ASSERT_EQ(rows.rowCount(), 2u);
    // The comparison is exact, because a stored -pi must come out as the value pi itself and not
    // as something close to it.
    EXPECT_EQ(rows.row(0)[1], kPi);
    EXPECT_DOUBLE_EQ(rows.row(0)[3], 2.5);
}

// Hand-worked: l = 100 m, 1 GHz, and no loss correction so that only the radar equation counts.
TEST_F(LocalFrameRadarTest, CrossSectionByHand) {
    // The single location is 100 m above the phase reference and the kind is 1, so l = M = 100 and
    // l^4 = 1e8.
    auto reader = openPair(1, {0, 0, 10}, {30, 40, 10}, {0, 0, 110});
    ResultRows rows;
    ASSERT_TRUE(reader->queryPathData(rows, binary::ResultType::RadarCrossSection, 0, 0, 0, 0));
    // Pr = 1e-9 W (path 0, element 0); lambda = 0.299792458 m; (4 pi)^3 = 1984.40170753918...
    // sigma = 1e-9 / (10^-0.1 * 0.8) * 1984.4017 * 1e8 * A / (0.5 / (10^0.15 * 1.1) * 3 * 2 *
    //         0.0898755178736818) = 1799.5737 * A
    const double lossCorrection =
        std::exp(-400.0 * wavenumber(kCartesianTx.frequency, kDryAir).imag());
    // 6.0 is the product of the gains 3 and 2, and the last factor is the square of the
    // wavelength. Without the loss correction the result is 10 * log10(1799.5737), about 32.55 dB.
    const double sigma = 1e-9 / (std::pow(10.0, -0.1) * 0.8) * 1984.4017075391882 * 1e8 /
                         (0.5 / (std::pow(10.0, 0.15) * 1.1) * 6.0 * 0.0898755178736818);
    EXPECT_NEAR(sigma, 1799.5737, 1e-4);
    expectRelative(rows.row(0)[0], 10.0 * std::log10(sigma * lossCorrection), "sigma 1");
}

// Calls phaseReferenceCartesian directly, so the three kinds of reference point are checked
// without a path query. Cartesian coordinates must come through unchanged, while the other two are
// projected to the local frame.
TEST_F(LocalFrameRadarTest, PhaseReferenceInEveryCoordinateSystem) {
    GCTP::TransformAzimuthalEquidistant local(kOriginLon, kOriginLat, 0.0, 0.0);
    local.SetEllipsoid(GCTP::EllipsoidWGS84());
    GCTP::TransformUTM zone12(12, 0.9996);
    zone12.SetEllipsoid(GCTP::EllipsoidWGS84());
    double lon = 0;
    double lat = 0;
    // Zone 12 differs from the zone of the origin, so the conversion has to use the zone stored in
    // the point.
    zone12.Inverse(760000.0, 4430000.0, lon, lat);
    Position fromUtm{0, 0, 7};
    local.Forward(lon, lat, fromUtm[0], fromUtm[1]);
    Position fromLatLon{0, 0, 9};
    local.Forward(-105.01, 40.02, fromLatLon[0], fromLatLon[1]);

    // The case owns its reference point through a unique_ptr and cannot be copied, which is why
    // the loop below takes it by reference.
    struct Case {
        std::unique_ptr<binary::GeoPoint> reference;
        uint16_t code;
        Position expected;
        size_t zones;
    };
    Case cases[] = {
        {point<binary::CartesianPoint>({1, 2, 3}), binary::Cartesian, {1, 2, 3}, 0},
        {point<binary::UTMPoint>({760000.0, 4430000.0, 7}, 12), binary::UTM, fromUtm, 1},
        {point<binary::LatLonPoint>({40.02, -105.01, 9}), binary::LatLon, fromLatLon, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.code);
        TearDown();
        SetUp();
        // The location has no elements, which is enough here because the phase reference comes
        // from the antenna.
        addLocation("points.sloc", oneLocation(0, binary::Cartesian, {}, {}), 0, 2, 2);
        addInstances({kDryAir});
        addAntennas(c.reference.get(), c.code, {kCartesianTx}, {kCartesianRx});
        set_->addPaths("paths.bin", 1, 2, 1, pathFile(1, 2, 1));
        auto reader = open();
        binary::LocalPosition position{};
        ASSERT_TRUE(binary::phaseReferenceCartesian(reader->wrapper(), position));
        for (int axis = 0; axis < 3; ++axis) {
            // The second term allows for rounding in large coordinates: at 250000 m it permits
            // about 2.5e-7 m.
            EXPECT_NEAR(position[axis], c.expected[axis],
                        1e-9 + 1e-12 * std::abs(c.expected[axis]));
        }
        // Only the UTM reference creates a transform, one for its zone.
        EXPECT_EQ(reader->wrapper().utmTransforms().size(), c.zones);
    }
}

TEST_F(LocalFrameRadarTest, AntennaWithoutPhaseReferenceFails) {
    // Code 7 names no point class: the antenna is read without a point.
    addLocation(
        "points.sloc",
        oneLocation(0, binary::Cartesian, {}, {element(point<binary::CartesianPoint>({1, 1, 1}))}),
        0, 2, 2);
    // Both sides have usable elements, so the missing phase reference is what makes the query
    // fail.
    addLocation(
        "side.sloc",
        oneLocation(0, binary::Cartesian, {element(point<binary::CartesianPoint>({2, 2, 2}))}, {}),
        1, 0, 1);
    addInstances({kDryAir});
    // The reader still opens as valid, which open() checks; the missing point shows up when the
    // position is asked for.
    addAntennas(nullptr, 7, {kCartesianTx}, {kCartesianRx});
    set_->addPaths("paths.bin", 1, 2, 1, pathFile(1, 2, 1));
    auto reader = open();
    binary::LocalPosition position{};
    EXPECT_FALSE(binary::phaseReferenceCartesian(reader->wrapper(), position));
    ResultRows rows;
    // The query must report the failure through its return value, in contrast to the exception
    // raised for the antipode.
    EXPECT_FALSE(reader->queryPathData(rows, binary::ResultType::RadarCrossSection, 0, 0, 0, 0));
}

}  // namespace
