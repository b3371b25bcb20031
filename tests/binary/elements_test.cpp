/*
 * Checks how TxRxElement and PhaseRefPoint are built from a coordinate code, read from a stream,
 * copied and asked for a UTM zone. Input bytes are laid out by hand or by the writer and opened as
 * a memory stream, whose position afterwards shows how much a read took. The code given to the
 * constructor decides whether a point exists, and the read depends on that point, so an invalid
 * code is reported twice: at construction and again at the read. Tests that compare messages
 * therefore capture both steps together.
 */
#include <gtest/gtest.h>

#include "support/CapturedOutput.h"
#include "support/MemoryStream.h"
#include "writer/ElementWriter.h"
#include <rayfold/binary/TxRxElement.h>

using namespace tarvix;
using binary::TxRxElement;
using rayfold::test::capturedOutput;
using rayfold::test::openBytes;

namespace {

const std::string kInvalidLine = "ERROR TxRxElement::TxRxElement invalid coordSystem\n";
const std::string kNullLine = "ERROR TxRxElement >> gPoint NULL\n";

// Element id 7, coordinates 1, 2, 3 (zone -33 for UTM), values 4, 5, 6, then a sentinel.
std::vector<uint8_t> handElement(bool utm) {
    writer::ByteWriter out;
    // The stream does not say which kind of point it holds, so the caller must pass the same
    // choice here and to the element's constructor.
    out.i32(7).f64(1.0).f64(2.0).f64(3.0);
    if (utm) {
        out.i8(-33);
    }
    // The sentinel lies outside the element: a read that takes one byte too many or too few makes
    // the next u32 differ from 0xDEADBEEF.
    out.f64(4.0).f64(5.0).f64(6.0).u32(0xDEADBEEF);
    return out.bytes();
}

std::unique_ptr<binary::UTMPoint> utmPoint(double easting, int8_t zone) {
    auto point = std::make_unique<binary::UTMPoint>();
    point->easting = easting;
    point->zone = zone;
    return point;
}

}  // namespace

TEST(TxRxElement, ReadsFileFormAndConsumesItsSize) {
    struct Case {
        uint8_t code;
        int64_t consumed;
        std::string output;
    };
    // A full element takes 4 + 24 + 24 = 52 bytes, and the UTM zone adds one, giving 53. With
    // codes 0 and 4 there is no point, so the read stops after the 4-byte id.
    const Case cases[] = {
        {1, 52, ""},
        {2, 53, ""},
        {3, 52, ""},
        {0, 4, kInvalidLine + kNullLine},
        {4, 4, kInvalidLine + kNullLine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.code));
        auto stream = openBytes(handElement(c.code == 2), "elements.bin");
        std::unique_ptr<TxRxElement> element;
        // Construction belongs inside the capture because the first of the two expected lines
        // comes from the constructor, the second from the read.
        const std::string output = capturedOutput([&] {
            element = std::make_unique<TxRxElement>(c.code);
            *stream >> *element;
        });
        EXPECT_EQ(output, c.output);
        EXPECT_EQ(stream->position(), c.consumed);
        EXPECT_EQ(element->elementId, 7);
        // Stopping after the id of an element without a point is not a short read: the data was
        // there but was not asked for.
        EXPECT_FALSE(stream->shortRead());
        if (c.consumed == 4) {
            EXPECT_EQ(element->gPoint, nullptr);
            continue;
        }
        EXPECT_EQ(element->values, (std::array<double, 3>{4.0, 5.0, 6.0}));
        uint32_t sentinel = 0;
        stream->readValue(sentinel);
        EXPECT_EQ(sentinel, 0xDEADBEEFu);
        int8_t zone = 0;
        EXPECT_EQ(binary::utmZoneOf(*element, zone), c.code == 2);
        // For codes 1 and 3 the zone must keep its initial 0, since utmZoneOf writes only when it
        // finds a UTM point.
        EXPECT_EQ(zone, c.code == 2 ? -33 : 0);
    }
}

TEST(TxRxElement, InvalidCodeListGivesBothLinesPerElementAndFourBytesEach) {
    writer::ByteWriter out;
    // Four ids are stored but three are requested, so position 12 at the end shows that the last
    // id was left alone.
    out.i32(10).i32(11).i32(12).i32(13);
    auto stream = openBytes(out.bytes(), "elements.bin");
    std::vector<TxRxElement> list;
    const std::string output =
        capturedOutput([&] { binary::readElementList(*stream, list, 3, 4); });
    // The two lines alternate, which pins the order: an element is constructed and read before the
    // next one is constructed.
    EXPECT_EQ(output,
              kInvalidLine + kNullLine + kInvalidLine + kNullLine + kInvalidLine + kNullLine);
    ASSERT_EQ(list.size(), 3u);
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].elementId, static_cast<int32_t>(10 + i));
        EXPECT_EQ(list[i].gPoint, nullptr);
    }
    EXPECT_EQ(stream->position(), 12);
}

TEST(TxRxElement, ListReadsWriterOutputBack) {
    std::vector<TxRxElement> written(3, TxRxElement(2));
    for (size_t i = 0; i < written.size(); ++i) {
        written[i].elementId = static_cast<int32_t>(i);
        // The subtraction wraps in size_t and the narrowing brings it back to -1, -2 and -3, so
        // the elements have distinct negative zones.
        written[i].gPoint = utmPoint(100.0 + i, static_cast<int8_t>(-1 - i));
        written[i].values = {0.5 * i, 1.5, -2.5};
    }
    writer::ByteWriter out;
    writer::writeElements(out, written);
    ASSERT_EQ(out.size(), 3u * 53);
    // An extra id after the third element makes reading past the requested count visible in the
    // final position, 3 * 53 = 159.
    out.i32(99);
    auto stream = openBytes(out.bytes(), "elements.bin");
    // The list starts with an element of another code; the read must replace it, not append to it,
    // or the size would be 4.
    std::vector<TxRxElement> list{TxRxElement(1)};
    binary::readElementList(*stream, list, 3, 2);
    ASSERT_EQ(list.size(), 3u);
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].elementId, written[i].elementId);
        EXPECT_EQ(list[i].values, written[i].values);
        ASSERT_NE(list[i].gPoint, nullptr);
        EXPECT_TRUE(list[i].gPoint->isEqual(*written[i].gPoint));
    }
    EXPECT_EQ(stream->position(), 3 * 53);
}

TEST(TxRxElement, ListOfCountZeroReadsNothingAndEmptiesTheList) {
    auto stream = openBytes(handElement(false), "elements.bin");
    // Two default elements are there beforehand, so an empty list at the end proves that the old
    // content was dropped even though nothing was read.
    std::vector<TxRxElement> list(2);
    binary::readElementList(*stream, list, 0, 1);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(stream->position(), 0);
}

// A count beyond the data: the list holds only the complete elements, and storage is never
// reserved from the count.
TEST(TxRxElement, ListStopsWhereTheDataEnds) {
    writer::ByteWriter out;
    TxRxElement element(3);
    element.elementId = 5;
    writer::writeElement(out, element);
    writer::writeElement(out, element);
    // The 82 bytes hold one whole 52-byte element and 30 bytes of the next, which must not reach
    // the list.
    out.bytes().resize(52 + 30);  // second element cut inside its point
    for (bool gzip : {false, true}) {
        SCOPED_TRACE(gzip);
        auto stream = openBytes(out.bytes(), "elements.bin", gzip);
        std::vector<TxRxElement> list;
        binary::readElementList(*stream, list, 0xFFFFFFFFu, 3);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].elementId, 5);
        EXPECT_TRUE(stream->shortRead());
        EXPECT_LE(list.capacity(), 4096u);
    }
}

TEST(TxRxElement, CopiesOwnTheirPoints) {
    TxRxElement source(2);
    source.elementId = 3;
    source.values = {1.0, 2.0, 3.0};
    source.gPoint = utmPoint(10.0, 31);

    TxRxElement copy(source);
    // The target begins with a point of a different kind, so assignment has to replace the point
    // itself; copying coordinates into the old one would make the UTMPoint cast below throw.
    TxRxElement assigned(1);
    assigned = source;
    for (TxRxElement* target : {&copy, &assigned}) {
        ASSERT_NE(target->gPoint, nullptr);
        ASSERT_NE(target->gPoint.get(), source.gPoint.get());
        EXPECT_TRUE(target->gPoint->isEqual(*source.gPoint));
        EXPECT_EQ(target->elementId, 3);
        EXPECT_EQ(target->values, source.values);
        auto& utm = dynamic_cast<binary::UTMPoint&>(*target->gPoint);
        // Both targets are changed first and the source is checked after the loop: a shared point
        // would show up there as zone 32 and easting 11.
        utm.zone = 32;
        utm.easting = 11.0;
    }
    const auto& original = dynamic_cast<const binary::UTMPoint&>(*source.gPoint);
    EXPECT_EQ(original.zone, 31);
    EXPECT_EQ(original.easting, 10.0);

    TxRxElement pointless;
    TxRxElement overwritten(3);
    // Assigning from an element without a point must remove the point that the target already had.
    overwritten = pointless;
    EXPECT_EQ(overwritten.gPoint, nullptr);
    EXPECT_EQ(TxRxElement(pointless).gPoint, nullptr);
}

TEST(TxRxElement, UtmZoneOfIsFalseWithoutAUtmPoint) {
    // A nonzero start value shows that a failed query leaves the caller's variable as it was.
    int8_t zone = 12;
    EXPECT_FALSE(binary::utmZoneOf(TxRxElement(3), zone));
    EXPECT_FALSE(binary::utmZoneOf(TxRxElement(1), zone));
    EXPECT_FALSE(binary::utmZoneOf(TxRxElement(), zone));
    EXPECT_EQ(zone, 12);
}

TEST(PhaseRefPoint, InvalidCodeReportsAndReadsNothing) {
    auto stream = openBytes(handElement(false), "elements.bin");
    const std::string output = capturedOutput([&] {
        binary::PhaseRefPoint reference(9);
        EXPECT_EQ(reference.gPointPhaseRef, nullptr);
        *stream >> reference;
        int8_t zone = 0;
        EXPECT_FALSE(binary::utmZoneOf(reference, zone));
    });
    EXPECT_EQ(output,
              "ERROR gPointPhaseRef::gPointPhaseRef invalid coordSystem\n"
              "ERROR PhaseRefPoint >> gPointPhaseRef NULL\n");
    // Unlike TxRxElement, which reads its id first, this type has nothing ahead of the point, so
    // without a point no byte is consumed.
    EXPECT_EQ(stream->position(), 0);
}

TEST(PhaseRefPoint, ReadsThePointAloneAndCopiesDeeply) {
    writer::ByteWriter out;
    // Three doubles and the zone byte make the 25 bytes expected below; no id or values surround
    // the point.
    out.f64(1.0).f64(2.0).f64(3.0).i8(-7);
    auto stream = openBytes(out.bytes(), "elements.bin");
    binary::PhaseRefPoint reference(2);
    *stream >> reference;
    EXPECT_EQ(stream->position(), 25);
    int8_t zone = 0;
    EXPECT_TRUE(binary::utmZoneOf(reference, zone));
    EXPECT_EQ(zone, -7);

    binary::PhaseRefPoint copy = reference;
    // Changing the copy's zone to 8 must leave the reference at -7, which holds only if each owns
    // its own point.
    dynamic_cast<binary::UTMPoint&>(*copy.gPointPhaseRef).zone = 8;
    EXPECT_TRUE(binary::utmZoneOf(reference, zone));
    EXPECT_EQ(zone, -7);
    copy = binary::PhaseRefPoint();
    EXPECT_EQ(copy.gPointPhaseRef, nullptr);
}
