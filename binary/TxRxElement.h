#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <rayfold/binary/GeoPoint.h>

namespace tarvix::binary {

class BinaryStream;

// One antenna element of a transmitter or receiver location. The point class is fixed at
// construction from a coordSystem code; an invalid code leaves the element without a point.
class TxRxElement {
  public:
    // No point and no message: the state of list entries before they are read.
    TxRxElement() = default;
    // Point of the class for the code, at the origin; an invalid code prints
    // "ERROR TxRxElement::TxRxElement invalid coordSystem" on standard output and creates none
    // (elementFromFile reports it to a stream's sink instead).
    explicit TxRxElement(uint8_t coordSystem);

    TxRxElement(const TxRxElement& other);
    TxRxElement& operator=(const TxRxElement& other);
    TxRxElement(TxRxElement&&) noexcept = default;
    TxRxElement& operator=(TxRxElement&&) noexcept = default;
    ~TxRxElement() = default;

    int32_t elementId = 0;
    std::array<double, 3> values{};  // stored behind the point, not interpreted
    std::unique_ptr<GeoPoint> gPoint;
};

// The point to which an antenna's phases refer.
class PhaseRefPoint {
  public:
    PhaseRefPoint() = default;
    // An invalid code prints "ERROR gPointPhaseRef::gPointPhaseRef invalid coordSystem" on
    // standard output (phaseReferenceFromFile reports it to a stream's sink instead).
    explicit PhaseRefPoint(uint8_t coordSystem);

    PhaseRefPoint(const PhaseRefPoint& other);
    PhaseRefPoint& operator=(const PhaseRefPoint& other);
    PhaseRefPoint(PhaseRefPoint&&) noexcept = default;
    PhaseRefPoint& operator=(PhaseRefPoint&&) noexcept = default;
    ~PhaseRefPoint() = default;

    std::unique_ptr<GeoPoint> gPointPhaseRef;
};

// Bytes of an element's file form for the code: 52, 53 with a UTM point, and 4 (the elementId
// alone) for an invalid code.
size_t elementFileSize(uint8_t coordSystem);

// An element or reference point of the code found in the stream's file, as the constructors
// make them; an invalid code is reported to the stream's diagnostics.
TxRxElement elementFromFile(BinaryStream& stream, uint8_t coordSystem);
PhaseRefPoint phaseReferenceFromFile(BinaryStream& stream, uint8_t coordSystem);

// elementId, then the point and the three values. Without a point only the elementId is read,
// after "ERROR TxRxElement >> gPoint NULL" (reported to the stream's diagnostics).
BinaryStream& operator>>(BinaryStream& stream, TxRxElement& element);
// The point alone; without one "ERROR PhaseRefPoint >> gPointPhaseRef NULL" (to the stream's
// diagnostics) and nothing read.
BinaryStream& operator>>(BinaryStream& stream, PhaseRefPoint& reference);

// True and the zone when the held point is a UTM point; false (zone untouched) otherwise.
bool utmZoneOf(const TxRxElement& element, int8_t& zone);
bool utmZoneOf(const PhaseRefPoint& reference, int8_t& zone);

// Replaces list with `count` elements of the code, read one after the other. Reads only as far
// as the data goes: an element the data cuts short is dropped, and nothing is reserved beyond
// what the remaining data can hold.
void readElementList(BinaryStream& stream, std::vector<TxRxElement>& list, uint32_t count,
                     uint8_t coordSystem);

}  // namespace tarvix::binary
