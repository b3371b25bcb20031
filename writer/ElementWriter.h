#pragma once

#include <vector>

#include "writer/ByteWriter.h"
#include <rayfold/binary/TxRxElement.h>

namespace tarvix::writer {

// elementId, the point's file form (left out when the element has none), the three values.
void writeElement(ByteWriter& out, const binary::TxRxElement& element);
void writeElements(ByteWriter& out, const std::vector<binary::TxRxElement>& elements);

}  // namespace tarvix::writer
