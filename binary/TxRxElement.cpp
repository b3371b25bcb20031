#include <rayfold/binary/TxRxElement.h>

#include <iostream>

#include <rayfold/binary/BinaryStream.h>
#include <rayfold/binary/BoundedRead.h>

namespace tarvix::binary {

namespace {

std::unique_ptr<GeoPoint> cloneOf(const std::unique_ptr<GeoPoint>& point) {
    return point ? point->clone() : nullptr;
}

std::unique_ptr<GeoPoint> makePointOrReport(uint8_t coordSystem, const char* message) {
    auto point = makePoint(coordSystem);
    if (!point) {
        std::cout << message << std::endl;
    }
    return point;
}

}  // namespace

TxRxElement::TxRxElement(uint8_t coordSystem)
    : gPoint(makePointOrReport(coordSystem, "ERROR TxRxElement::TxRxElement invalid coordSystem")) {
}

TxRxElement::TxRxElement(const TxRxElement& other)
    : elementId(other.elementId), values(other.values), gPoint(cloneOf(other.gPoint)) {}

TxRxElement& TxRxElement::operator=(const TxRxElement& other) {
    if (this != &other) {
        elementId = other.elementId;
        values = other.values;
        gPoint = cloneOf(other.gPoint);
    }
    return *this;
}

PhaseRefPoint::PhaseRefPoint(uint8_t coordSystem)
    : gPointPhaseRef(makePointOrReport(
          coordSystem, "ERROR gPointPhaseRef::gPointPhaseRef invalid coordSystem")) {}

PhaseRefPoint::PhaseRefPoint(const PhaseRefPoint& other)
    : gPointPhaseRef(cloneOf(other.gPointPhaseRef)) {}

PhaseRefPoint& PhaseRefPoint::operator=(const PhaseRefPoint& other) {
    if (this != &other) {
        gPointPhaseRef = cloneOf(other.gPointPhaseRef);
    }
    return *this;
}

size_t elementFileSize(uint8_t coordSystem) {
    const auto point = makePoint(coordSystem);
    return point ? 4 + static_cast<size_t>(point->serializedSize()) + 24 : 4;
}

BinaryStream& operator>>(BinaryStream& stream, TxRxElement& element) {
    stream.readValue(element.elementId);
    if (!element.gPoint) {
        std::cout << "ERROR TxRxElement >> gPoint NULL" << std::endl;
        return stream;
    }
    stream >> element.gPoint.get();
    for (double& value : element.values) {
        stream.readValue(value);
    }
    return stream;
}

BinaryStream& operator>>(BinaryStream& stream, PhaseRefPoint& reference) {
    if (!reference.gPointPhaseRef) {
        std::cout << "ERROR PhaseRefPoint >> gPointPhaseRef NULL" << std::endl;
        return stream;
    }
    return stream >> reference.gPointPhaseRef.get();
}

bool utmZoneOf(const TxRxElement& element, int8_t& zone) {
    return utmZoneOf(element.gPoint.get(), zone);
}

bool utmZoneOf(const PhaseRefPoint& reference, int8_t& zone) {
    return utmZoneOf(reference.gPointPhaseRef.get(), zone);
}

void readElementList(BinaryStream& stream, std::vector<TxRxElement>& list, uint32_t count,
                     uint8_t coordSystem) {
    readBoundedList(stream, count, elementFileSize(coordSystem), list, [&](TxRxElement& entry) {
        TxRxElement element(coordSystem);
        stream >> element;
        entry = std::move(element);
    });
}

}  // namespace tarvix::binary
