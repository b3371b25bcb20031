#pragma once

#include <cstdint>

namespace tarvix::binary {

// A kind of result: one code space for the per-pair result file names and for the queries of
// PathDataReader::queryPathData (ChannelMatrix to BinnedCir). Rows are doubles; angles and phases
// are radians, powers watts, times seconds; identifiers are the exact 32-bit values. The path
// types named below are those of a binary index build; a text index build accepts every path for
// ChannelMatrix to Angles, ArrivalAngleBinRows, DepartureAngleBinRows and BinnedCir.
enum class ResultType : int32_t {
    // File name "power" only.
    Power = 1,
    // One row per transmitter element of 2 x rxElementCount values: for receiver element r, the
    // real (column 2r) and imaginary (2r + 1) part of the conjugate of the coherent sum of
    // sqrt(power) x exp(i phase) over the point's specular, aggregate_PO and diffuse_scattering
    // paths of the instance, divided by the square root of its input power (unitless; 1 W when
    // the antenna lists none). File name "hmatrix".
    ChannelMatrix = 2,
    // 5 values per path (CirRow): pathId, sourceId, power (W), phase (rad), time of arrival (s);
    // specular, display and diffuse_scattering paths in file order. File name "cir".
    Cir = 3,
    // 7 values per path (AngleRow): pathId, sourceId, aoaPhi, aoaTheta, aodPhi, aodTheta (rad),
    // power (W); the same paths in the same order as Cir. File name "angles".
    Angles = 4,
    // AngleRow per arrival_angle_bin path.
    ArrivalAngleBinRows = 5,
    // AngleRow per bin of arrival theta (then phi) of the arrival_angle_bin paths, bins of 1e-7
    // rad in ascending order: the bin's angle (rad) in its own column, the squared magnitude of
    // the coherent sum of the bin's amplitudes (W) in the power column; the other columns hold
    // 0, the two theta columns 90; pathId and sourceId 0.
    ArrivalThetaBins = 6,
    ArrivalPhiBins = 7,
    // AngleRow per departure_angle_bin path.
    DepartureAngleBinRows = 8,
    // As ArrivalThetaBins and ArrivalPhiBins, over the departure angles of the
    // departure_angle_bin paths.
    DepartureThetaBins = 9,
    DeparturePhiBins = 10,
    // 4 values per aggregate_PO path: radar cross section at receiver element r (dB re 1 m^2),
    // its phase (rad, in (-pi, pi]), then the same at element r + 1.
    RadarCrossSection = 11,
    // 5 values per time_bin path: the 4 of RadarCrossSection, then the time of arrival corrected
    // for the propagation to and from the transmitter (s).
    TimeBinRadarCrossSection = 12,
    // CirRow per time_bin path. File name "cir".
    BinnedCir = 13,
    // File names only: "rmsdelayspread", "rmsanglespread", "power", "pathids".
    RmsDelaySpread = 14,
    RmsAngleSpread = 16,
    PowerSummary = 19,
    PathIds = 20,
};

// How a reader finds the files of its pair: through the binary index (the Index file kind's
// code) or a text index listing path results files by receiver point range.
enum class BuildMode : int32_t {
    BinaryIndex = 5,
    TextIndex = 20,
};

constexpr int32_t codeOf(ResultType type) {
    return static_cast<int32_t>(type);
}
constexpr int32_t codeOf(BuildMode mode) {
    return static_cast<int32_t>(mode);
}

}  // namespace tarvix::binary
