/*
 * Checks the pieces the projections are built on: ellipsoids, angle and meridian arc helpers,
 * exceptions, the element writer and the handling of the ellipsoid by a transform. Numeric helpers
 * are compared with closed formulas and stressed with huge or non-finite input. Text output is
 * compared character for character after object addresses are masked, so changes to spacing,
 * numbering or digits show up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "support/GctpErrors.h"
#include <rayfold/gctp/ElementWriter.h>
#include <rayfold/gctp/Ellipsoid.h>
#include <rayfold/gctp/Exception.h>
#include <rayfold/gctp/ProjectionMath.h>
#include <rayfold/gctp/TransformAzimuthalEquidistant.h>

using namespace tarvix;
using namespace tarvix::GCTP;

TEST(Ellipsoid, Wgs84Eccentricity) {
    EllipsoidWGS84 wgs84;
    // The two values belong together: 0.08181919084296488 squared is 0.00669437999.
    // EXPECT_DOUBLE_EQ allows 4 units in the last place.
    EXPECT_DOUBLE_EQ(wgs84.EccentricitySquared(), 0.006694379990197508);
    EXPECT_DOUBLE_EQ(wgs84.Eccentricity(), 0.08181919084296488);
    EXPECT_STREQ(wgs84.Name(), "WGS '84");
}

TEST(Ellipsoid, StandardSphereHasNoEccentricity) {
    EllipsoidStandardSphere sphere;
    EXPECT_EQ(sphere.SemiMajorAxis(), 6370997.0);
    EXPECT_EQ(sphere.Eccentricity(), 0.0);
    EXPECT_STREQ(sphere.Name(), "Standard Sphere of radius 6370997 meters");
}

TEST(Ellipsoid, CloneKeepsClass) {
    EllipsoidWGS84 wgs84;
    const auto copy = wgs84.Clone();
    // A distinct object that still reports the WGS name shows that Clone copies the concrete class
    // and not just the base part.
    EXPECT_NE(copy.get(), &wgs84);
    EXPECT_STREQ(copy->Name(), "WGS '84");
}

TEST(Ellipsoid, PrintAndPublish) {
    EllipsoidWGS84 wgs84;
    std::ostringstream out;
    wgs84.Print(out, ">");
    // Numbers appear with the stream's default six significant digits, so 6378137 reads
    // 6.37814e+06.
    EXPECT_EQ(rayfold::test::printedWithoutAddresses(out.str()),
              ">Ellipsoid - (0x@):  \n"
              ">\tName:          WGS '84\n"
              ">\tSemiMajorAxis: 6.37814e+06\n"
              ">\tSemiMinorAxis: 6.35675e+06\n"
              ">\tEccentricity:  0.0818192\n");
    std::ostringstream published;
    wgs84.Publish(published);
    EXPECT_EQ(published.str(), "tarvix::GCTP::Ellipsoid::Publish( ) - not yet implemented.\n");
}

struct AngleCase {
    double input;
    double expected;
};

// The range is closed at both ends: pi stays pi and -pi stays -pi. Other angles lose whole turns,
// so 3 pi / 2 becomes -pi / 2, and 13 pi / 2 loses three turns to give pi / 2.
TEST(AdjustLon, BringsAnglesIntoRange) {
    const AngleCase cases[] = {
        {3.0 * M_PI / 2.0, -M_PI / 2.0},
        {-3.0 * M_PI / 2.0, M_PI / 2.0},
        {M_PI, M_PI},
        {-M_PI, -M_PI},
        {0.5, 0.5},
        {-3.0, -3.0},
        {5.0 * M_PI / 2.0 + 4.0 * M_PI, M_PI / 2.0},  // several turns: the 2 pi multiple branch
        {-(1e6 * 2.0 * M_PI + 1.0), -1.0},            // a million turns
    };
    for (const AngleCase& c : cases) {
        // Doubles near 6.28e6, the size of the million-turn input, are about 9.3e-10 apart, so
        // 1e-9 is close to the tightest bound that case can meet.
        EXPECT_NEAR(adjust_lon(c.input), c.expected, 1e-9) << c.input;
    }
}

// At 1e19 neighbouring doubles are 2048 apart, so subtracting 2 pi leaves the value unchanged and
// a plain loop would never end. That value also exceeds the 64-bit integer range, so a turn count
// cannot be assumed to fit either. Only a finite result is required, since the angle itself is
// lost to rounding at such sizes.
TEST(AdjustLon, TerminatesForAnyDouble) {
    const double huge[] = {1e10,
                           -1e15,
                           1e19,
                           1e25,
                           1e300,
                           std::numeric_limits<double>::max(),
                           -std::numeric_limits<double>::max()};
    for (double x : huge) {
        const double result = adjust_lon(x);
        EXPECT_TRUE(std::isfinite(result)) << x;
    }
    EXPECT_TRUE(std::isnan(adjust_lon(std::nan(""))));
    EXPECT_EQ(adjust_lon(HUGE_VAL), HUGE_VAL);
    EXPECT_EQ(adjust_lon(-HUGE_VAL), -HUGE_VAL);
}

TEST(ProjectionMath, SmallHelpers) {
    // asinz clamps its argument to [-1, 1], so a cosine or sine pushed slightly past 1 by rounding
    // gives a right angle and not NaN.
    EXPECT_EQ(asinz(1.5), M_PI / 2.0);
    EXPECT_EQ(asinz(-1.5), -M_PI / 2.0);
    EXPECT_DOUBLE_EQ(asinz(0.5), std::asin(0.5));
    EXPECT_EQ(sign(-0.1), -1.0);
    EXPECT_EQ(sign(0.0), 1.0);
    // Negative zero counts as positive, so sign must compare with zero and not read the sign bit.
    EXPECT_EQ(sign(-0.0), 1.0);
    double s = 0.0;
    double c = 0.0;
    // Passing s and c as plain doubles selects the overload taking references; the GNU function of
    // the same name takes pointers.
    sincos(M_PI / 6.0, s, c);
    EXPECT_DOUBLE_EQ(s, 0.5);
    EXPECT_DOUBLE_EQ(c, std::sqrt(3.0) / 2.0);
}

TEST(ProjectionMath, MeridianSeries) {
    const double es = 0.006694379990197508;
    // Hand-expanded series of the package.
    EXPECT_DOUBLE_EQ(e0fn(es), 1.0 - es / 4.0 - 3.0 * es * es / 64.0 - 5.0 * es * es * es / 256.0);
    EXPECT_DOUBLE_EQ(e1fn(es),
                     3.0 * es / 8.0 + 3.0 * es * es / 32.0 + 45.0 * es * es * es / 1024.0);
    EXPECT_DOUBLE_EQ(e2fn(es), 15.0 * es * es / 256.0 + 45.0 * es * es * es / 1024.0);
    EXPECT_DOUBLE_EQ(e3fn(es), 0.011393229166666666 * es * es * es);
    EXPECT_DOUBLE_EQ(e0fn(0.0), 1.0);
    // On the sphere the meridian distance is the latitude itself.
    EXPECT_DOUBLE_EQ(mlfn(1.0, 0.0, 0.0, 0.0, 0.7), 0.7);
    // With the first coefficient 0 and the others 1, only the sine terms in 2, 4 and 6 times the
    // latitude remain. At pi / 12 they give -0.5 + 0.866 - 1 = -0.634, which exposes a wrong sign
    // or multiple.
    EXPECT_DOUBLE_EQ(mlfn(0.0, 1.0, 1.0, 1.0, M_PI / 12.0),
                     -std::sin(M_PI / 6.0) + std::sin(M_PI / 3.0) - std::sin(M_PI / 2.0));
    // Meridian arc of WGS 84 from equator to pole: 10001965.729 m.
    EXPECT_NEAR(6378137.0 * mlfn(e0fn(es), e1fn(es), e2fn(es), e3fn(es), M_PI / 2.0), 10001965.729,
                1e-3);
}

struct MessageCase {
    const char* text;
    int line;
    const char* function;
    const char* stored;
};

TEST(Exception, AddMessageForms) {
    const MessageCase cases[] = {
        {"text", 0, "f", "text"},
        {"text", 0, nullptr, "text"},
        {"text", 12, "ns::f", "text, line 12, function ns::f"},
        {"text", 12, nullptr, "text, line 12."},
    };
    for (const MessageCase& c : cases) {
        InvalidParameter error("module.cpp", 7, "ns::g");
        error.AddMessage(c.text, c.line, c.function);
        // The constructor already stored its location as the first message, so one AddMessage
        // makes two. ASSERT stops the test before the indexing below could run past the end.
        ASSERT_EQ(error.MessageCount(), 2);
        EXPECT_EQ(error.Messages()[0], "module.cpp, line 7, function ns::g");
        EXPECT_EQ(error.Messages()[1], c.stored);
    }
    BoundsError error("module.cpp", 7, nullptr);
    // A null text adds nothing, even with a line and function supplied.
    error.AddMessage(nullptr, 3, "ignored");
    ASSERT_EQ(error.MessageCount(), 1);
    EXPECT_EQ(error.Messages()[0], "module.cpp, line 7.");
}

TEST(Exception, CopyKeepsEveryMessage) {
    ConvergenceError error("m.cpp", 1, "f");
    error.AddMessage("second", 0, nullptr);
    const ConvergenceError copy = error;
    EXPECT_EQ(copy.Messages(), error.Messages());
    // what() joins the numbered messages with newlines and puts none after the last.
    EXPECT_STREQ(copy.what(), "( 1) m.cpp, line 1, function f\n( 2) second");
    EXPECT_STREQ(copy.ClassName(), "tarvix::GCTP::ConvergenceError");
}

TEST(Exception, PrintNumbersAndIndentsMessages) {
    BoundsError error("m.cpp", 1, "f");
    error.AddMessage("two\nlines", 0, nullptr);
    error.AddMessage("ends in newline\n", 0, nullptr);
    // Messages 1 to 3 exist by now, so i is the number each new one receives. Going up to 10 tests
    // the two-column number field, where "( 9)" and "(10)" line up.
    for (int i = 4; i <= 10; ++i) {
        error.AddMessage("more", 0, nullptr);
    }
    std::ostringstream out;
    error.Print(out, "*");
    // Continuation lines are indented by five blanks, the width of "( 2) ", and a newline at the
    // end of a message does not produce an empty line. Unlike what(), Print closes with a blank
    // line.
    EXPECT_EQ(rayfold::test::printedWithoutAddresses(out.str()),
              "*tarvix::GCTP::Execption - (0x@):  \n"
              "*\tName:         tarvix::GCTP::BoundsError\n"
              "*\tMessageCount: 10\n"
              "*\tMessages:\n"
              "*\t( 1) m.cpp, line 1, function f\n"
              "*\t( 2) two\n"
              "*\t     lines\n"
              "*\t( 3) ends in newline\n"
              "*\t( 4) more\n"
              "*\t( 5) more\n"
              "*\t( 6) more\n"
              "*\t( 7) more\n"
              "*\t( 8) more\n"
              "*\t( 9) more\n"
              "*\t(10) more\n"
              "\n");
    EXPECT_STREQ(error.what(),
                 "( 1) m.cpp, line 1, function f\n"
                 "( 2) two\n"
                 "     lines\n"
                 "( 3) ends in newline\n"
                 "( 4) more\n( 5) more\n( 6) more\n( 7) more\n( 8) more\n( 9) more\n"
                 "(10) more");
    std::ostringstream published;
    error.Publish(published);
    EXPECT_EQ(published.str(), "tarvix::GCTP::Exception::Publish( ) - not yet implemented.\n");
}

TEST(ElementWriter, Layouts) {
    std::ostringstream out;
    // A null name falls back to the default element name. Without attributes the tag closes
    // directly, with them a blank precedes the slash; doubles get six decimals and integers none.
    ElementWriter(nullptr).Write(out);
    ElementWriter("Empty").Write(out);
    ElementWriter("E").Attribute("a", 1.5).Attribute("n", -3).Write(out);
    EXPECT_EQ(out.str(),
              "<DefaultElementName/>\n"
              "<Empty/>\n"
              "<E a=\"1.500000\" n=\"-3\" />\n");
}

TEST(Transform, StartsOnStandardSphereAndClonesEllipsoid) {
    TransformAzimuthalEquidistant transform(0.0, 0.0, 0.0, 0.0);
    EXPECT_STREQ(transform.GetEllipsoid().Name(), "Standard Sphere of radius 6370997 meters");
    EXPECT_EQ(transform.r_major(), 6370997.0);
    EllipsoidWGS84 wgs84;
    transform.SetEllipsoid(wgs84);
    // SetEllipsoid keeps a clone, so callers may pass a temporary, and r_major has to follow the
    // new ellipsoid.
    EXPECT_NE(&transform.GetEllipsoid(), static_cast<const Ellipsoid*>(&wgs84));
    EXPECT_STREQ(transform.GetEllipsoid().Name(), "WGS '84");
    EXPECT_EQ(transform.r_major(), 6378137.0);
}
