/*
 * Builds, copies and reads elements and reference points that own a point whose class is chosen by
 * a coordSystem code. An invalid code throws nothing: it leaves the pointer null, a state that
 * copying, sizing and reading all allow for. Reading from a file takes two steps, since the point
 * must exist before it can be filled: elementFromFile or phaseReferenceFromFile creates it, then
 * operator>> reads into it.
 */
#include <rayfold/binary/TxRxElement.h>

#include <rayfold/binary/BinaryStream.h>
#include <rayfold/binary/BoundedRead.h>
#include <rayfold/binary/ReaderDiagnostics.h>

namespace tarvix::binary {

namespace {

constexpr const char* kInvalidElementCode = "ERROR TxRxElement::TxRxElement invalid coordSystem";
constexpr const char* kInvalidReferenceCode =
    "ERROR gPointPhaseRef::gPointPhaseRef invalid coordSystem";

// A null point copies to null; otherwise the copy owns a separate point.
std::unique_ptr<GeoPoint> cloneOf(const std::unique_ptr<GeoPoint>& point) {
    return point ? point->clone() : nullptr;
}

// For the constructors, which have no stream whose diagnostics could take the message.
std::unique_ptr<GeoPoint> makePointOrReport(uint8_t coordSystem, const char* message) {
    auto point = makePoint(coordSystem);
    if (!point) {
        Diagnostic diagnostic;
        diagnostic.kind = DiagnosticKind::Error;
        diagnostic.text = message;
        standardOutputDiagnostics().report(diagnostic);
    }
    return point;
}

std::unique_ptr<GeoPoint> makePointOrRemark(BinaryStream& stream, uint8_t coordSystem,
                                            const char* message) {
    auto point = makePoint(coordSystem);
    if (!point) {
        remark(stream, DiagnosticKind::Error, message);
    }
    return point;
}

}  // namespace

TxRxElement::TxRxElement(uint8_t coordSystem)
    : gPoint(makePointOrReport(coordSystem, kInvalidElementCode)) {}

TxRxElement::TxRxElement(const TxRxElement& other)
    : elementId(other.elementId), values(other.values), gPoint(cloneOf(other.gPoint)) {}

// Replaces the held point instead of writing into it, so the target takes over the other's point
// class, or its lack of a point.
TxRxElement& TxRxElement::operator=(const TxRxElement& other) {
    if (this != &other) {
        elementId = other.elementId;
        values = other.values;
        gPoint = cloneOf(other.gPoint);
    }
    return *this;
}

PhaseRefPoint::PhaseRefPoint(uint8_t coordSystem)
    : gPointPhaseRef(makePointOrReport(coordSystem, kInvalidReferenceCode)) {}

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
    // 4 bytes of elementId and 24 for the three doubles: a 24-byte point gives 52, a 25-byte one
    // 53.
    return point ? 4 + static_cast<size_t>(point->serializedSize()) + 24 : 4;
}

BinaryStream& operator>>(BinaryStream& stream, TxRxElement& element) {
    stream.readValue(element.elementId);
    // The elementId is already consumed here, which matches the 4 bytes elementFileSize gives for
    // an invalid code.
    if (!element.gPoint) {
        remark(stream, DiagnosticKind::Error, "ERROR TxRxElement >> gPoint NULL");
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
        remark(stream, DiagnosticKind::Error, "ERROR PhaseRefPoint >> gPointPhaseRef NULL");
        return stream;
    }
    return stream >> reference.gPointPhaseRef.get();
}

TxRxElement elementFromFile(BinaryStream& stream, uint8_t coordSystem) {
    // Starts from the default constructor because the one taking a code would report to standard
    // output, not to the stream.
    TxRxElement element;
    element.gPoint = makePointOrRemark(stream, coordSystem, kInvalidElementCode);
    return element;
}

PhaseRefPoint phaseReferenceFromFile(BinaryStream& stream, uint8_t coordSystem) {
    PhaseRefPoint reference;
    reference.gPointPhaseRef = makePointOrRemark(stream, coordSystem, kInvalidReferenceCode);
    return reference;
}

bool utmZoneOf(const TxRxElement& element, int8_t& zone) {
    return utmZoneOf(element.gPoint.get(), zone);
}

bool utmZoneOf(const PhaseRefPoint& reference, int8_t& zone) {
    return utmZoneOf(reference.gPointPhaseRef.get(), zone);
}

void readElementList(BinaryStream& stream, std::vector<TxRxElement>& list, uint32_t count,
                     uint8_t coordSystem) {
    // The size per element lets the bounded read weigh count, which may be far too large, against
    // the data left.
    readBoundedList(stream, count, elementFileSize(coordSystem), list, [&](TxRxElement& entry) {
        // A list entry starts without a point, so reading straight into it would stop after the
        // elementId; a complete element is built first and then moved in.
        TxRxElement element = elementFromFile(stream, coordSystem);
        stream >> element;
        entry = std::move(element);
    });
}

}  // namespace tarvix::binary
