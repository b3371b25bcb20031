/*
 * Turns one antenna's fields into file bytes in memory: preamble, coordinate system, reserved
 * bytes, optional phase reference point, counts, then one row per gain value. The role picks the
 * middle columns of a row and the version decides whether it has a tail.
 */
#include "writer/AntennaWriter.h"

#include "writer/PointWriter.h"

namespace tarvix::writer {

namespace {

double valueAt(const std::vector<double>& list, size_t k) {
    return k < list.size() ? list[k] : 0.0;
}

}  // namespace

std::vector<uint8_t> antennaBytes(const binary::AntennaData& antenna, PreambleForm form,
                                  double skippedValue) {
    ByteWriter out;
    const auto version = static_cast<uint16_t>(antenna.header.version);
    writePreamble(out, form, antenna.header.kindName, binary::AntennaKind, version);
    out.u16(antenna.coordSystem);
    writeReserved(out, antenna.reserved, binary::AntennaData::kCurrentReservedBytes, form);
    // No marker is written for a missing point, so the fields after it then start earlier.
    if (antenna.phaseReference.gPointPhaseRef) {
        writePoint(out, *antenna.phaseReference.gPointPhaseRef);
    }
    out.u32(antenna.setId).put(antenna.role).u32(antenna.firstCount).u32(antenna.secondCount);
    if (antenna.role != 't' && antenna.role != 'r') {
        return out.bytes();
    }
    for (size_t k = 0; k < antenna.gainFactor.size(); ++k) {
        out.f64(antenna.gainFactor[k]);
        if (antenna.role == 't') {
            out.f64(valueAt(antenna.inputPower, k));
        } else {
            out.f64(valueAt(antenna.rxPowerFactor, k)).f64(skippedValue);
        }
        out.f64(valueAt(antenna.frequency, k));
        // The row grows from three doubles to five for 't' (24 to 40 bytes) and from four to six
        // for 'r' (32 to 48).
        if (version == 2) {
            out.f64(valueAt(antenna.levelDb, k)).f64(valueAt(antenna.scale, k));
        }
    }
    return out.bytes();
}

}  // namespace tarvix::writer
