/*
 * Checks the file names built for exported results, from tables of inputs and expected text. The
 * code picks the pattern, and the set, point, element and instance numbers fill it. Most checks
 * use a directory that does not exist, which leaves only the separator and the pattern to compare;
 * the last test uses real directories to check the path in front.
 */
#include <climits>
#include <cstdint>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/output/ResultFileName.h"

namespace {

struct NameCase {
    int32_t code;
    // Set ids are written as given, while points, elements and the instance count from zero and
    // are written plus one: set 7 and point 4 give "txSet007.txPt005".
    uint16_t txSetId;
    int32_t txPoint;
    uint16_t rxSetId;
    int32_t rxPoint;
    uint16_t txElement;
    uint16_t rxElement;
    uint16_t instance;
    const char* expected;  // after the directory part
};

// A directory that does not exist has an empty canonical path, so the name is the separator and
// the pattern alone.
const QDir kMissing(QStringLiteral("/nonexistent-rayfold-dir/run"));

QString nameFor(const QDir& dir, const NameCase& c) {
    return rayfold::resultFileName(c.code, dir, c.txSetId, c.txPoint, c.rxSetId, c.rxPoint,
                                   c.txElement, c.rxElement, c.instance);
}

TEST(ResultFileName, EveryCodeWithAPattern) {
    // Codes 3 and 13 share a pattern, as do 1 and 19. The rows with 7, 4, 8, 9, 2, 3, 4 give
    // neighbouring fields different numbers, so that swapped arguments show up in the name.
    const NameCase cases[] = {
        {20, 1, 0, 1, 0, 0, 0, 0, "/pathids.txSet001.txPt001.rxSet001.rxPt001"},
        {3, 2, 0, 5, 11, 0, 1, 0, "/cir.txSet002.txPt001.rxSet005.rxPt012.txEl001.rxEl002.inst001"},
        {13, 2, 0, 5, 11, 0, 1, 0,
         "/cir.txSet002.txPt001.rxSet005.rxPt012.txEl001.rxEl002.inst001"},
        {1, 7, 4, 8, 9, 2, 3, 4, "/power.txSet007.txPt005.rxSet008.txEl003.rxEl004.inst005"},
        {19, 7, 4, 8, 9, 2, 3, 4, "/power.txSet007.txPt005.rxSet008.txEl003.rxEl004.inst005"},
        {2, 7, 4, 8, 9, 2, 3, 4, "/hmatrix.txSet007.txPt005.rxSet008.rxPt010.inst005"},
        {4, 7, 4, 8, 9, 2, 3, 4, "/angles.txSet007.txPt005.rxSet008.rxPt010.txEl003.rxEl004"},
        {14, 7, 4, 8, 9, 2, 3, 4, "/rmsdelayspread.txSet007.txPt005.rxSet008.inst005"},
        {16, 7, 4, 8, 9, 2, 3, 4, "/rmsanglespread.txSet007.txPt005.rxSet008.inst005"},
        {20, 7, 4, 8, 9, 2, 3, 4, "/pathids.txSet007.txPt005.rxSet008.rxPt010"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nameFor(kMissing, c).toStdString(), c.expected) << "code " << c.code;
    }
}

TEST(ResultFileName, NumbersWiderThanThreeDigitsAndWrapping) {
    // Three digits are a minimum, not a limit: point 999 becomes 1000. Point -1 becomes 000, and
    // -2 becomes -1, which reads as 4294967295 when unsigned.
    const NameCase cases[] = {
        {20, 1234, 0, 1, 999, 0, 0, 0, "/pathids.txSet1234.txPt001.rxSet001.rxPt1000"},
        {20, 0, -1, 0, 98, 0, 0, 0, "/pathids.txSet000.txPt000.rxSet000.rxPt099"},
        // 32-bit set ids handed over as 16-bit: 70000 - 65536 = 4464.
        {20, static_cast<uint16_t>(70000), 0, static_cast<uint16_t>(65536 + 7), 0, 0, 0, 0,
         "/pathids.txSet4464.txPt001.rxSet007.rxPt001"},
        {20, 65535, 0, 65535, 0, 0, 0, 0, "/pathids.txSet65535.txPt001.rxSet65535.rxPt001"},
        // Element and instance indices do not wrap at 16 bits.
        {3, 0, 0, 0, 0, 65535, 65535, 65535,
         "/cir.txSet000.txPt001.rxSet000.rxPt001.txEl65536.rxEl65536.inst65536"},
        // Point + 1 wraps in 32 bits and is written unsigned.
        {20, 0, INT32_MAX, 0, -2, 0, 0, 0,
         "/pathids.txSet000.txPt2147483648.rxSet000.rxPt4294967295"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nameFor(kMissing, c).toStdString(), c.expected);
    }
}

TEST(ResultFileName, CodesWithoutPatternGiveEmptyText) {
    // Together with the codes in the first table this covers 0 to 20 without a gap, then values
    // beyond both ends.
    for (int32_t code : {0, 5, 6, 7, 8, 9, 10, 11, 12, 15, 17, 18, 21, 100, -1, INT32_MIN}) {
        EXPECT_TRUE(rayfold::resultFileName(code, kMissing, 1, 0, 1, 0, 0, 0, 0).isEmpty())
            << "code " << code;
    }
}

TEST(ResultFileName, DirectoryPartIsCanonicalAndInsertedVerbatim) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // "%1" and "%2" in the directory name must survive: nothing inserted is read as a pattern.
    const QString root = QDir(temp.path()).canonicalPath();
    const QString odd = root + QStringLiteral("/run %1%2 50%");
    ASSERT_TRUE(QDir().mkpath(odd + QStringLiteral("/sub")));

    // Resolves back to the odd directory. "sub" has to exist, since a canonical path is empty when
    // a part of it is missing.
    const QDir dotted(odd + QStringLiteral("/sub/./.."));
    EXPECT_EQ(
        rayfold::resultFileName(tarvix::binary::ResultType::PathIds, dotted, 1, 0, 1, 0, 0, 0, 0),
        odd + QStringLiteral("/pathids.txSet001.txPt001.rxSet001.rxPt001"));

    const QString link = root + QStringLiteral("/link");
    // The link points at the odd directory, and the expected name carries that target, not "link".
    ASSERT_TRUE(QFile::link(odd, link));
    EXPECT_EQ(
        rayfold::resultFileName(tarvix::binary::ResultType::Cir, QDir(link), 2, 0, 5, 11, 0, 1, 0),
        odd + QStringLiteral("/cir.txSet002.txPt001.rxSet005.rxPt012.txEl001.rxEl002.inst001"));
}

}  // namespace
