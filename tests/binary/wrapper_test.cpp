/*
 * Checks the wrapper that turns a binary index and the files it names into lookups by receiver
 * point. The tests write a small result set to a temporary directory, build a wrapper over it and
 * ask for streams, locations, antennas and transforms. Construction does the whole build, and
 * isValid tells whether it succeeded; after a failure the lookups give empty answers. Locations
 * are read on request, either by the wrapper or by a ReceiverLocationWalk over it, and both must
 * agree. Counts of open descriptors show when files are released.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/CapturedOutput.h"
#include "support/OpenDescriptors.h"
#include "support/ResultSetFixture.h"
#include "support/TestFiles.h"
#include <rayfold/binary/BinaryFileHeader.h>
#include <rayfold/binary/BinaryOutputFileWrapper.h>
#include <rayfold/binary/ReceiverLocationWalk.h>
#include <rayfold/gctp/Exception.h>
#include <rayfold/gctp/TransformUTM.h>

using namespace tarvix;
using binary::BinaryOutputFileWrapper;
using rayfold::test::openDescriptorCount;
using rayfold::test::ResultSetWriter;

namespace {

class WrapperTest : public rayfold::test::TempDirTest {
  protected:
    // Kind 1 pair (1, 2): points 0..1 in "a.sloc" and 2..3 in "b.sloc", paths in two files.
    std::string completeSet() {
        // The files are only gathered here; saveIndex comes last, once they have all been added,
        // and returns the path that the wrapper opens.
        ResultSetWriter set(dir_);
        set.addStationary("a.sloc", 0, 2, 2, 0, 1);
        set.addStationary("b.sloc", 0, 2, 2, 2, 3);
        set.addStationary("tx.sloc", 1, 0, 1, 0, 0, 's', 0.5);
        set.addInstances("set.inst", 2);
        // The two numbers are input powers, looked up later by a position counted from 0.
        set.addAntenna("tx.ant", 't', 1, {2.0, 3.0});
        set.addAntenna("rx.ant", 'r', 2);
        // The path files split the four points as the location files do: 0 and 1 in the first, 2
        // and 3 in the second.
        set.addPaths("p0.bin", 1, 2, binary::PointToSetPathResults,
                     ResultSetWriter::pathFile(0, 2));
        set.addPaths("p1.bin", 1, 2, binary::PointToSetPathResults,
                     ResultSetWriter::pathFile(2, 2));
        return set.saveIndex();
    }

    // Collects the wrapper's messages. Later messages are appended, so a test that builds more
    // than once clears it in between.
    QString text_;
};

struct PointCase {
    int32_t txPoint;
    int32_t rxPoint;
    const char* message;  // null: the cache is built
};

TEST_F(WrapperTest, PointArgumentsAreCheckedBeforeAnythingIsRead) {
    const QString index = QString::fromStdString(completeSet());
    const char* both =
        "BinaryOutputFileWrapper:: Invalid.  txPoint and rxPoint cannot both be specified.  No "
        "binary data read.";
    const char* invalid =
        "BinaryOutputFileWrapper:: Invalid txPoint or  rxPoint.  No binary data read.";
    // Here -1 means that no point is given. Whether both are given is checked first, so 5 with -7
    // gets that message although -7 is out of range too. A single value below -1, such as -2, is
    // invalid.
    const PointCase cases[] = {
        {0, -1, nullptr},  {-1, -1, nullptr}, {0, 0, both},     {5, -7, both},
        {-2, -1, invalid}, {-1, -3, invalid}, {-1, 0, nullptr},
    };
    for (const PointCase& c : cases) {
        text_.clear();
        BinaryOutputFileWrapper wrapper(index, binary::BuildMode::BinaryIndex, 1, 2, c.txPoint,
                                        c.rxPoint, &text_);
        const std::string label = std::to_string(c.txPoint) + ", " + std::to_string(c.rxPoint);
        if (c.message == nullptr) {
            // The search message shows that the arguments passed the check and the index was read.
            EXPECT_TRUE(text_.startsWith("Index file, search")) << label;
        } else {
            EXPECT_FALSE(wrapper.isValid()) << label;
            EXPECT_EQ(text_.toStdString(), c.message) << label;
            // An index without location files confirms that the refusal came before any reading.
            EXPECT_EQ(wrapper.index().locationFiles.size(), 0u) << label;
        }
    }
}

TEST_F(WrapperTest, MessagesAreSeparatedBySingleLineBreaks) {
    QString text;
    // The line break goes in front of a message, and only when the text already holds one, so
    // there is none at either end. On the console each message ends its own line instead.
    BinaryOutputFileWrapper::reportMessage(&text, "first");
    BinaryOutputFileWrapper::reportMessage(&text, "second");
    EXPECT_EQ(text.toStdString(), "first\nsecond");
    const std::string printed = rayfold::test::capturedOutput(
        [] { BinaryOutputFileWrapper::reportMessage(nullptr, "to the console"); });
    EXPECT_EQ(printed, "to the console\n");
}

TEST_F(WrapperTest, WithoutMessageTextTheBuildPrints) {
    const std::string printed = rayfold::test::capturedOutput([] {
        // The wrapper is built and destroyed inside the lambda, so anything it prints during its
        // whole life is captured and compared.
        BinaryOutputFileWrapper wrapper("", binary::BuildMode::BinaryIndex, 1, 2, -1, -1, nullptr);
        EXPECT_FALSE(wrapper.isValid());
    });
    EXPECT_EQ(printed, "Error: buildCache() no index filename: \n");
}

TEST_F(WrapperTest, IndexPathIsChecked) {
    {
        BinaryOutputFileWrapper wrapper(QString::fromStdString(path("none.bin.idx")),
                                        binary::BuildMode::BinaryIndex, 1, 2, -1, -1, &text_);
        EXPECT_FALSE(wrapper.isValid());
        EXPECT_EQ(text_.toStdString(),
                  "Error: buildCache() could not open main index file: " + path("none.bin.idx"));
    }
    text_.clear();
    // The index itself is good here and only the build mode is unknown. That fails without a
    // message, unlike a missing index file.
    BinaryOutputFileWrapper unknownMode(QString::fromStdString(completeSet()), 7, 1, 2, -1, -1,
                                        &text_);
    EXPECT_FALSE(unknownMode.isValid());
    EXPECT_TRUE(text_.isEmpty());
}

TEST_F(WrapperTest, LookupsOfACompleteBuild) {
    BinaryOutputFileWrapper wrapper(QString::fromStdString(completeSet()),
                                    binary::BuildMode::BinaryIndex, 1, 2, -1, -1, &text_);
    ASSERT_TRUE(wrapper.isValid()) << text_.toStdString();
    EXPECT_EQ(wrapper.receiverPointCount(), 4u);
    // Comparing addresses shows that the lookup hands out the stream held in the cache and does
    // not open another.
    EXPECT_EQ(wrapper.streamForPoint(1), wrapper.pathsCache()[0].stream.get());
    EXPECT_EQ(wrapper.streamForPoint(2), wrapper.pathsCache()[1].stream.get());
    // The points run from 0 to 3, so 4 is the first one past the end and gets null.
    EXPECT_EQ(wrapper.streamForPoint(4), nullptr);
    for (uint32_t p = 0; p < 4; ++p) {
        const auto* location = wrapper.locationOfPoint(p);
        ASSERT_NE(location, nullptr) << p;
        EXPECT_EQ(location->pointId, static_cast<int32_t>(p));
    }
    EXPECT_EQ(wrapper.locationOfPoint(4), nullptr);
    ASSERT_NE(wrapper.singlePointLocation(), nullptr);
    EXPECT_EQ(wrapper.singlePointLocation()->coordSystem, binary::Cartesian);
    EXPECT_EQ(wrapper.inputPowerFile(0).toStdString(), " ");
    double power = 0;
    // Position 1 is the second power given to the transmitter antenna in completeSet.
    EXPECT_TRUE(wrapper.txAntenna().inputPowerAt(1, power));
    EXPECT_EQ(power, 3.0);
    EXPECT_EQ(wrapper.instances().size(), 2u);

    // The local frame is centred on the index origin.
    ASSERT_NE(wrapper.projection(), nullptr);
    // Starting from 1 makes the test fail if Forward leaves its outputs untouched, since 0 is the
    // expected result. The arguments are longitude first, then latitude.
    double x = 1;
    double y = 1;
    wrapper.projection()->Forward(-105.0, 40.0, x, y);
    EXPECT_NEAR(x, 0.0, 1e-6);
    EXPECT_NEAR(y, 0.0, 1e-6);
}

// The build keeps no location of a set; the walk reads forward through the sets' files and
// answers as the wrapper's own lookup does, in order or not.
TEST_F(WrapperTest, LocationsAreReadOnlyWhenAskedFor) {
    BinaryOutputFileWrapper wrapper(QString::fromStdString(completeSet()),
                                    binary::BuildMode::BinaryIndex, 1, 2, -1, -1, &text_);
    ASSERT_TRUE(wrapper.isValid()) << text_.toStdString();
    ASSERT_EQ(wrapper.stationaryLocations().size(), 2u);
    // The build records how many locations each set has but leaves the lists empty, so code that
    // needs a location has to go through a lookup and not through these lists.
    for (const auto& set : wrapper.stationaryLocations()) {
        EXPECT_EQ(set.locationCount, 2u);
        EXPECT_TRUE(set.set.locations.empty());
        EXPECT_TRUE(set.set.locationValues.empty());
    }
    binary::ReceiverLocationWalk walk(wrapper);
    // The order covers a repeated point, a step into the second file, a point past the end, and
    // then jumps back, which a forward reader can only answer by starting again.
    for (const uint32_t p : {0u, 1u, 1u, 2u, 3u, 4u, 0u, 3u, 2u}) {
        SCOPED_TRACE(p);
        const auto* walked = walk.locationOfPoint(p);
        const auto* looked = wrapper.locationOfPoint(p);
        // Both must agree on which points have no location before the contents can be compared.
        ASSERT_EQ(walked == nullptr, looked == nullptr);
        if (walked != nullptr) {
            EXPECT_EQ(walked->pointId, looked->pointId);
            ASSERT_EQ(walked->rxElements.size(), looked->rxElements.size());
            EXPECT_TRUE(walked->rxElements[0].gPoint->isEqual(*looked->rxElements[0].gPoint));
        }
    }
}

// A set the build found cut short stays so for both lookups.
TEST_F(WrapperTest, CutLocationFileHoldsOnlyItsCompleteLocations) {
    const std::string index = completeSet();
    const std::string file = path("b.sloc");
    // Dropping one byte spoils only the last location of "b.sloc", which is point 3. The build
    // still succeeds, with one location counted for that set instead of two.
    std::filesystem::resize_file(file, std::filesystem::file_size(file) - 1);
    BinaryOutputFileWrapper wrapper(QString::fromStdString(index), binary::BuildMode::BinaryIndex,
                                    1, 2, -1, -1, &text_);
    ASSERT_TRUE(wrapper.isValid()) << text_.toStdString();
    EXPECT_EQ(wrapper.stationaryLocations()[1].locationCount, 1u);
    binary::ReceiverLocationWalk walk(wrapper);
    for (uint32_t p = 0; p < 4; ++p) {
        SCOPED_TRACE(p);
        // Point 2 comes from the same file as point 3 and must still be found; only the incomplete
        // location is missing.
        EXPECT_EQ(walk.locationOfPoint(p) != nullptr, p != 3);
        EXPECT_EQ(wrapper.locationOfPoint(p) != nullptr, p != 3);
    }
}

TEST_F(WrapperTest, UtmTransformsAreMadeOncePerZone) {
    BinaryOutputFileWrapper wrapper(QString::fromStdString(completeSet()),
                                    binary::BuildMode::BinaryIndex, 1, 2, -1, -1, &text_);
    GCTP::Transform& zone13 = wrapper.utmTransformFor(13);
    EXPECT_EQ(&wrapper.utmTransformFor(13), &zone13);
    // A negative zone is the southern half of the same zone. It needs a transform of its own,
    // though both carry the same name.
    EXPECT_NE(&wrapper.utmTransformFor(-13), &zone13);
    EXPECT_EQ(wrapper.utmTransformFor(-13).Name(), zone13.Name());
    // Zone 13's central meridian is 105 W: WGS 84 easting 500 km, scale 0.9996.
    double x = 0;
    double y = 0;
    // The first reference is used again after a transform for another zone was made, so adding one
    // must not move or replace those already handed out. The point lies on the central meridian,
    // where the scale has no effect on the easting and the result is just the 500 km offset.
    zone13.Forward(-105.0, 0.0, x, y);
    EXPECT_NEAR(x, 500000.0, 1e-6);
    EXPECT_EQ(zone13.GetEllipsoid().SemiMajorAxis(), 6378137.0);
    // Zone numbers run from 1 to 60, so 0 and 61 are the nearest values outside and must throw.
    EXPECT_THROW(wrapper.utmTransformFor(0), GCTP::InvalidParameter);
    EXPECT_THROW(wrapper.utmTransformFor(61), GCTP::InvalidParameter);
}

TEST_F(WrapperTest, FailedBuildAnswersNothingAndKeepsNoFileOpen) {
    ResultSetWriter set(dir_);
    set.addPointToSetBase(200);
    set.addPaths("a.bin", 1, 2, binary::PointToSetPathResults, ResultSetWriter::pathFile(0, 100));
    // This file starts at point 150 while the one before ends at 99, so points 100 to 149 have no
    // paths and the build must fail.
    set.addPaths("b.bin", 1, 2, binary::PointToSetPathResults, ResultSetWriter::pathFile(150, 50));
    const QString index = QString::fromStdString(set.saveIndex());
    // Taken after the set has been written, so that only the wrapper can change the count.
    const size_t before = openDescriptorCount();
    {
        BinaryOutputFileWrapper wrapper(index, binary::BuildMode::BinaryIndex, 1, 2, -1, -1,
                                        &text_);
        ASSERT_FALSE(wrapper.isValid());
        // The second number in the message is one below the next file's first point, 150.
        ASSERT_TRUE(text_.endsWith("cache not continuous: jumps from 99 to 149"));
        // Checked while the wrapper still exists: a failed build must close its files at once and
        // not wait for the destructor.
        EXPECT_EQ(openDescriptorCount(), before);
        EXPECT_EQ(wrapper.receiverPointCount(), 0u);
        EXPECT_EQ(wrapper.streamForPoint(0), nullptr);
        EXPECT_EQ(wrapper.locationOfPoint(0), nullptr);
        EXPECT_EQ(wrapper.singlePointLocation(), nullptr);
        EXPECT_EQ(wrapper.projection(), nullptr);
        EXPECT_EQ(wrapper.pathKind(), binary::PathKind::PointToSet);  // found before the gap
        // A blank role marks an antenna that was never filled in, as opposed to the 't' of the
        // set's transmitter.
        EXPECT_EQ(wrapper.txAntenna().role, ' ');
    }
    EXPECT_EQ(openDescriptorCount(), before);
}

TEST_F(WrapperTest, DestructionClosesEveryPathFile) {
    const QString index = QString::fromStdString(completeSet());
    const size_t before = openDescriptorCount();
    {
        BinaryOutputFileWrapper wrapper(index, binary::BuildMode::BinaryIndex, 1, 2, -1, -1,
                                        &text_);
        ASSERT_TRUE(wrapper.isValid());
        EXPECT_EQ(openDescriptorCount(), before + 2);  // only the two path files stay open
    }
    // The wrapper owns its path streams, so stream pointers obtained from it must not be used
    // after it is gone.
    EXPECT_EQ(openDescriptorCount(), before);
}

}  // namespace
