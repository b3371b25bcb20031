/*
 * Appends transmitter or receiver elements to a byte image, back to back and with no count in
 * front, so a caller has to record their number itself.
 */
#include "writer/ElementWriter.h"

#include "writer/PointWriter.h"

namespace tarvix::writer {

void writeElement(ByteWriter& out, const binary::TxRxElement& element) {
    out.i32(element.elementId);
    // A missing point leaves no marker; the values then follow the id directly.
    if (element.gPoint) {
        writePoint(out, *element.gPoint);
    }
    for (double value : element.values) {
        out.f64(value);
    }
}

void writeElements(ByteWriter& out, const std::vector<binary::TxRxElement>& elements) {
    for (const auto& element : elements) {
        writeElement(out, element);
    }
}

}  // namespace tarvix::writer
