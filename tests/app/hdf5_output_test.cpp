// Hdf5Output fed hand-made records, read back through the HDF5 library.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/output/Hdf5Output.h"
#include "app/output/HeldRows.h"
#include "support/Hdf5Reading.h"
#include "support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using rayfold::Combination;
using rayfold::Hdf5FileDescription;
using rayfold::Hdf5Output;
using rayfold::LocalPosition;
using rayfold::PairDescription;
using rayfold::PathRecord;
using rayfold::test::Hdf5Reader;

// Unset coordinates are written and expected as NaN. Since NaN never equals itself, it has to be
// tested with std::isnan, not EXPECT_EQ.
const double kNan = std::numeric_limits<double>::quiet_NaN();

Hdf5FileDescription description() {
    return {"9.8.7.6.r5 (64-bit)", "run.bin.idx", 40.25, -105.5};
}

// txPoint counts from zero here, while the file counts from one: txPoint 4 comes back as tx_point
// 5 and as txPt005 in the group name. kind 1 reads back with the name "point to set".
PairDescription pairOf(uint32_t txSet, int32_t txPoint, uint32_t rxSet, uint32_t points) {
    PairDescription pair;
    pair.txSetId = txSet;
    pair.rxSetId = rxSet;
    pair.txPoint = txPoint;
    pair.kind = 1;
    pair.txElements = 2;
    pair.rxElements = 1;
    pair.instances = 3;
    pair.receiverPoints = points;
    return pair;
}

// Each of the seven values is base plus its column number, so a reader can work out any cell:
// toaSeconds, the third, is base + 2. Two swapped columns would show up as values that are off by
// whole numbers.
PathRecord record(uint32_t id, const std::string& interactions, double base) {
    return {id, interactions, base, base + 1, base + 2, base + 3, base + 4, base + 5, base + 6};
}

// Directory iteration has no defined order, so the names are sorted to make two listings
// comparable. Only one level is listed, so changes inside a subdirectory don't show.
std::vector<std::string> entriesOf(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(directory)) {
        names.push_back(item.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Binary mode keeps the bytes as they are. A file that can't be opened gives an empty string,
// which then fails the comparison with the expected text.
std::string textOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Rows of an N x 3 dataset, NaN compared as equal to NaN.
void expectPositions(const std::vector<double>& got, const std::vector<LocalPosition>& want) {
    // The size check comes first and leaves this helper on failure, so the indexing below can't
    // run past the end of got.
    ASSERT_EQ(got.size(), want.size() * 3);
    for (size_t k = 0; k < want.size(); ++k) {
        SCOPED_TRACE("row " + std::to_string(k));
        // The values lie row by row, so row k takes the places 3k, 3k + 1 and 3k + 2; row 2 is at
        // 6, 7 and 8.
        for (auto [value, expected] : {std::pair{got[3 * k], want[k].x},
                                       {got[3 * k + 1], want[k].y},
                                       {got[3 * k + 2], want[k].z}}) {
            if (std::isnan(expected)) {
                EXPECT_TRUE(std::isnan(value)) << value;
            } else {
                EXPECT_EQ(value, expected);
            }
        }
    }
}

// Fixture with a fresh directory from TempDirTest. The two helpers split one large round trip into
// writing and checking, and must be called with the same sizes because the checks recompute each
// expected value from them.
class Hdf5OutputTest : public rayfold::test::TempDirTest {
  protected:
    std::string file() const { return path("paths.h5"); }
    // A pair of `points` points with rowsPerPoint rows each, positions for the first `placed`,
    // and a second small pair.
    void writeManyRows(unsigned threads, uint32_t points, uint32_t rowsPerPoint, uint32_t placed);
    void expectManyRows(uint32_t points, uint32_t rowsPerPoint, uint32_t placed);
};

// Writes one small pair with two combinations and checks every attribute and dataset of it against
// values worked out by hand.
TEST_F(Hdf5OutputTest, PairReadsBackAsWritten) {
    {
        // The inner block ends the life of the output before the directory is listed and the file
        // is opened for reading, so the listing also shows whether anything was left over beside
        // paths.h5.
        Hdf5Output output(dir_, description());
        ASSERT_TRUE(output.open()) << output.failure();
        ASSERT_TRUE(output.beginPair(pairOf(1, 4, 2, 5), {1.0, -2.0, 3.5}));
        output.receiverPosition(0, {10.0, 0.0, 1.5});
        // Only points 0 and 2 of the five get a position. The other three must still have a row in
        // rx_position, filled with NaN.
        output.receiverPosition(2, {20.0, -1.0, 2.0});
        // 1/3 has more digits than a CSV file keeps: the column must hold all of them.
        const std::vector<PathRecord> first = {record(0x11, "Tx-R-Rx", 1.0 / 3.0),
                                               record(0x23, "", -90.0)};
        const std::vector<PathRecord> second = {record(0x14, "Tx-D-Rx", 7.0),
                                                record(0x11, "Tx-R-Rx", 1e-300)};
        // The four numbers are receiver point, transmitter element, receiver element and instance,
        // all from zero. {0, 1, 0, 2} is therefore read back below as 1, 2, 1 and 3.
        ASSERT_TRUE(output.writeCombination({0, 1, 0, 2}, first));
        ASSERT_TRUE(output.writeCombination({2, 0, 0, 0}, second));
        ASSERT_TRUE(output.endPair());
        ASSERT_TRUE(output.commit()) << output.failure();
    }
    EXPECT_EQ(entriesOf(dir_), std::vector<std::string>{"paths.h5"});
    const Hdf5Reader h5(file());
    ASSERT_TRUE(h5.isOpen());
    EXPECT_EQ(h5.textAttribute("/", "schema"), "rayfold-paths/1");
    EXPECT_EQ(h5.textAttribute("/", "rayfold_version"), "9.8.7.6.r5 (64-bit)");
    EXPECT_EQ(h5.textAttribute("/", "index_file"), "run.bin.idx");
    EXPECT_EQ(h5.realAttribute("/", "origin_latitude"), 40.25);
    EXPECT_EQ(h5.realAttribute("/", "origin_longitude"), -105.5);

    const std::string g = "txSet001.txPt005.rxSet002";
    EXPECT_EQ(h5.integerAttribute(g, "tx_set_id"), 1);
    EXPECT_EQ(h5.integerAttribute(g, "rx_set_id"), 2);
    EXPECT_EQ(h5.integerAttribute(g, "tx_point"), 5);
    EXPECT_EQ(h5.integerAttribute(g, "kind"), 1);
    EXPECT_EQ(h5.textAttribute(g, "kind_name"), "point to set");
    EXPECT_EQ(h5.integerAttribute(g, "tx_elements"), 2);
    EXPECT_EQ(h5.integerAttribute(g, "rx_elements"), 1);
    EXPECT_EQ(h5.integerAttribute(g, "instances"), 3);
    EXPECT_EQ(h5.integerAttribute(g, "receiver_points"), 5);

    EXPECT_EQ(h5.integers(g + "/rx_point"), (std::vector<int64_t>{1, 3}));
    EXPECT_EQ(h5.integers(g + "/tx_element"), (std::vector<int64_t>{2, 1}));
    EXPECT_EQ(h5.integers(g + "/rx_element"), (std::vector<int64_t>{1, 1}));
    EXPECT_EQ(h5.integers(g + "/instance"), (std::vector<int64_t>{3, 1}));
    // Each combination owns a run of rows in the path datasets: the first has rows 0 and 1, the
    // second rows 2 and 3, hence first_row {0, 2} and row_count {2, 2}.
    EXPECT_EQ(h5.integers(g + "/first_row"), (std::vector<int64_t>{0, 2}));
    EXPECT_EQ(h5.integers(g + "/row_count"), (std::vector<int64_t>{2, 2}));

    EXPECT_EQ(h5.integers(g + "/path_id"), (std::vector<int64_t>{0x11, 0x23, 0x14, 0x11}));
    // For the ids used here the type is the last hexadecimal digit: 0x11 gives 1, 0x23 gives 3 and
    // 0x14 gives 4.
    EXPECT_EQ(h5.integers(g + "/path_type"), (std::vector<int64_t>{1, 3, 4, 1}));
    // Indexes into interaction_strings. The text of each distinct string is stored once, in order
    // of first use, so the fourth row shares index 0 with the first. An empty string gets -1 and
    // no entry in the table.
    EXPECT_EQ(h5.integers(g + "/interaction"), (std::vector<int64_t>{0, -1, 1, 0}));
    EXPECT_EQ(h5.strings(g + "/interaction_strings"),
              (std::vector<std::string>{"Tx-R-Rx", "Tx-D-Rx"}));
    const double bases[] = {1.0 / 3.0, -90.0, 7.0, 1e-300};
    const char* const columns[] = {"power_dbm",     "phase_deg",   "toa_s",        "aoa_phi_deg",
                                   "aoa_theta_deg", "aod_phi_deg", "aod_theta_deg"};
    const char* const units[] = {"dBm", "deg", "s", "deg", "deg", "deg", "deg"};
    for (int c = 0; c < 7; ++c) {
        SCOPED_TRACE(columns[c]);
        const std::vector<double> got = h5.reals(g + "/" + columns[c]);
        ASSERT_EQ(got.size(), 4u);
        for (int k = 0; k < 4; ++k) {
            // Exact equality is meant: the expected sum is the same double addition that record()
            // made, so nothing may be lost on the way through the file.
            EXPECT_EQ(got[k], bases[k] + c);
        }
        EXPECT_EQ(h5.textAttribute(g + "/" + columns[c], "units"), units[c]);
        // The order matters. Shuffle runs first on writing and puts bytes of equal rank next to
        // each other, which gives deflate longer repeats to work on.
        EXPECT_EQ(h5.filters(g + "/" + columns[c]),
                  (std::vector<H5Z_filter_t>{H5Z_FILTER_SHUFFLE, H5Z_FILTER_DEFLATE}));
    }
    // The dataset has one row per receiver point of the pair, 5 in all, not one per combination
    // written, of which there are 2.
    EXPECT_EQ(h5.dims(g + "/rx_position"), (std::vector<hsize_t>{5, 3}));
    expectPositions(h5.reals(g + "/rx_position"), {{10.0, 0.0, 1.5},
                                                   {kNan, kNan, kNan},
                                                   {20.0, -1.0, 2.0},
                                                   {kNan, kNan, kNan},
                                                   {kNan, kNan, kNan}});
    expectPositions(h5.reals(g + "/tx_position"), {{1.0, -2.0, 3.5}});
    EXPECT_EQ(h5.textAttribute(g + "/rx_position", "units"), "m");
}

// More rows than fit in one chunk of any dataset, and two pairs in one file.
TEST_F(Hdf5OutputTest, ManyRowsCrossChunkBoundaries) {
    constexpr uint32_t kPoints = 20000;
    constexpr uint32_t kRowsPerPoint = 7;      // 140,000 rows: more than two row chunks
    constexpr uint32_t kPlaced = kPoints - 5;  // the last points have no position
    // One thread that compresses chunks, and several that take them in any order.
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        // Removes the result of the previous round, so that the checks can't pass on an old file.
        // On the first round there is nothing to remove, which is not an error.
        std::filesystem::remove(file());
        writeManyRows(threads, kPoints, kRowsPerPoint, kPlaced);
        expectManyRows(kPoints, kRowsPerPoint, kPlaced);
    }
}

// Gives each row a value that follows from its number: row = p * rowsPerPoint + k is the path id
// and half of it the base. A row lost, repeated or moved by the compressing threads then breaks
// the sequence that expectManyRows walks through.
void Hdf5OutputTest::writeManyRows(unsigned threads, uint32_t points, uint32_t rowsPerPoint,
                                   uint32_t placed) {
    {
        Hdf5Output output(dir_, description(), threads);
        ASSERT_TRUE(output.open());
        ASSERT_TRUE(output.beginPair(pairOf(3, 0, 3, points), {kNan, kNan, kNan}));
        std::vector<PathRecord> records(rowsPerPoint);
        for (uint32_t p = 0; p < points; ++p) {
            if (p < placed) {
                output.receiverPosition(p, {double(p), 2.0 * p, -double(p)});
            }
            for (uint32_t k = 0; k < rowsPerPoint; ++k) {
                const uint32_t row = p * rowsPerPoint + k;
                // Strings of one to seven letters, the same seven for every point, so the string
                // table must stay at rowsPerPoint entries however many rows refer to it.
                records[k] = record(row, std::string(k + 1, 'R'), 0.5 * row);
            }
            ASSERT_TRUE(output.writeCombination({p, 0, 0, 0}, records));
        }
        ASSERT_TRUE(output.endPair());
        ASSERT_TRUE(output.beginPair(pairOf(1, 0, 2, 1), {0, 0, 0}));
        // The second pair reuses the records of the last point, which gives it exactly
        // rowsPerPoint rows. It shows that row counting starts afresh with each pair and that the
        // first pair was finished properly.
        ASSERT_TRUE(output.writeCombination({0, 0, 0, 0}, records));
        ASSERT_TRUE(output.endPair());
        ASSERT_TRUE(output.commit()) << output.failure();
    }
}

// Recomputes what writeManyRows put in. The size checks come before the loops that index the
// columns.
void Hdf5OutputTest::expectManyRows(uint32_t points, uint32_t rowsPerPoint, uint32_t placed) {
    const Hdf5Reader h5(file());
    const std::string g = "txSet003.txPt001.rxSet003";
    const std::vector<int64_t> ids = h5.integers(g + "/path_id");
    const std::vector<double> toa = h5.reals(g + "/toa_s");
    ASSERT_EQ(ids.size(), size_t{points} * rowsPerPoint);
    ASSERT_EQ(toa.size(), ids.size());
    for (size_t row = 0; row < ids.size(); ++row) {
        ASSERT_EQ(ids[row], int64_t(row));
        // record() puts base + 2 in this column and the base is half the row number, so row 3
        // holds 3.5. Halves of such small integers are exact in a double.
        ASSERT_EQ(toa[row], 0.5 * row + 2);
    }
    const std::vector<int64_t> firstRows = h5.integers(g + "/first_row");
    const std::vector<int64_t> rxPoints = h5.integers(g + "/rx_point");
    ASSERT_EQ(firstRows.size(), points);
    for (uint32_t p = 0; p < points; ++p) {
        ASSERT_EQ(firstRows[p], int64_t(p) * rowsPerPoint);
        ASSERT_EQ(rxPoints[p], p + 1);
    }
    const std::vector<double> positions = h5.reals(g + "/rx_position");
    ASSERT_EQ(positions.size(), size_t{points} * 3);
    for (uint32_t p = 0; p < points; ++p) {
        if (p < placed) {
            // The middle coordinate stands for the whole row: writeManyRows set it to 2p, so point
            // 10 must hold 20. Points from placed on never got a position and must be NaN.
            ASSERT_EQ(positions[3 * p + 1], 2.0 * p);
        } else {
            ASSERT_TRUE(std::isnan(positions[3 * p + 1])) << p;
        }
    }
    EXPECT_EQ(h5.strings(g + "/interaction_strings").size(), rowsPerPoint);
    EXPECT_EQ(h5.integers("txSet001.txPt001.rxSet002/path_id").size(), rowsPerPoint);
}

// Computed doubles: their low bytes hold no pattern, their high bytes mostly the same few values,
// so a chunk mixes bytes kept as they are with bytes compressed; every value reads back exactly,
// past a chunk boundary, whether the rows come one combination at a time or held in a block.
TEST_F(Hdf5OutputTest, ValuesWithoutPatternReadBackExactly) {
    constexpr uint32_t kPoints = 7000;
    constexpr uint32_t kRowsPerPoint = 10;  // 70,000 rows: more than a chunk of 65,536
    // A fixed seed makes each run draw the same numbers. The expected values are taken from rows
    // itself, so the test doesn't depend on which numbers they are.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> power(-140.0, -40.0);
    std::uniform_real_distribution<double> angle(-180.0, 180.0);
    std::vector<PathRecord> rows(size_t{kPoints} * kRowsPerPoint);
    for (size_t k = 0; k < rows.size(); ++k) {
        // The id equals the row number, and the empty interaction keeps the string table out of
        // this test. The time is a factor between 0.5 and 1.5 scaled by 2^-20, roughly 0.5 to 1.4
        // microseconds; scaling by a power of two leaves its mantissa bits untouched.
        rows[k] = {static_cast<uint32_t>(k),
                   "",
                   power(random),
                   angle(random),
                   std::ldexp(1.0 + angle(random) / 360.0, -20),
                   angle(random),
                   angle(random),
                   angle(random),
                   angle(random)};
    }
    // The same rows go in by both routes, and both files are checked against the same expected
    // values.
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "one by one");
        std::filesystem::remove(file());
        {
            Hdf5Output output(dir_, description(), 2);
            ASSERT_TRUE(output.open());
            ASSERT_TRUE(output.beginPair(pairOf(1, 0, 2, kPoints), {0, 0, 0}));
            rayfold::HeldRows block(false);
            // Both classes are used through their common base OutputForm, so one loop serves both
            // routes. The cast gives the two arms of the conditional a common type.
            rayfold::OutputForm& form = held ? static_cast<rayfold::OutputForm&>(block) : output;
            for (uint32_t p = 0; p < kPoints; ++p) {
                form.receiverPosition(p, {kNan, kNan, kNan});
                // The span is a view into rows, not a copy. The last point, 6999, starts at 69,990
                // and takes 10 rows, ending exactly at 70,000.
                ASSERT_TRUE(form.writeCombination(
                    {p, 0, 0, 0},
                    std::span(rows).subspan(size_t{p} * kRowsPerPoint, kRowsPerPoint)));
            }
            // Held rows reach the file only here. This must happen between beginPair and endPair
            // of the output, since the block has no pair of its own.
            if (held) {
                ASSERT_TRUE(output.writeHeld(block));
            }
            ASSERT_TRUE(output.endPair());
            ASSERT_TRUE(output.commit()) << output.failure();
        }
        const Hdf5Reader h5(file());
        const std::string g = "txSet001.txPt001.rxSet002";
        const char* const columns[] = {"power_dbm",    "phase_deg",     "toa_s",
                                       "aoa_phi_deg",  "aoa_theta_deg", "aod_phi_deg",
                                       "aod_theta_deg"};
        for (int c = 0; c < 7; ++c) {
            SCOPED_TRACE(columns[c]);
            const std::vector<double> got = h5.reals(g + "/" + columns[c]);
            ASSERT_EQ(got.size(), rows.size());
            for (size_t k = 0; k < rows.size(); ++k) {
                const PathRecord& row = rows[k];
                const double want[] = {row.powerDbm,   row.phaseDeg,    row.toaSeconds,
                                       row.aoaPhiDeg,  row.aoaThetaDeg, row.aodPhiDeg,
                                       row.aodThetaDeg};
                ASSERT_EQ(got[k], want[c]) << "row " << k;
            }
        }
        // The last row and the last combination lie past the chunk boundary at 65,536: the final
        // id is 69,999 and the final first_row is 69,990.
        EXPECT_EQ(h5.integers(g + "/path_id").back(), int64_t(rows.size()) - 1);
        EXPECT_EQ(h5.integers(g + "/first_row").back(), int64_t(rows.size()) - kRowsPerPoint);
    }
}

// What is left in the directory when writing stops early or the final name is taken.
TEST_F(Hdf5OutputTest, NothingIsLeftBehindUnlessCommitted) {
    const std::vector<PathRecord> records = {record(0x11, "Tx-Rx", 1.0)};
    // One way of ending without a result. prepare sets up the directory, write drives the output
    // and must return false, and afterwards the directory must list the same names as before.
    struct Case {
        const char* name;
        void (*prepare)(const std::string& directory);
        bool (*write)(Hdf5Output& output, const std::vector<PathRecord>& records);
        const char* oldText;  // what paths.h5 still holds afterwards; null: no such file
    } cases[] = {
        {"not committed", [](const std::string& d) { std::ofstream(d + "/paths.h5") << "old"; },
         [](Hdf5Output& o, const std::vector<PathRecord>& r) {
             // Everything is written but commit is never called, so the outcome is decided by the
             // directory listing and the old text compared after the output is gone.
             return o.open() && o.beginPair(pairOf(1, 0, 2, 1), {}) &&
                    o.writeCombination({0, 0, 0, 0}, r) && o.endPair() &&
                    (std::ifstream(o.filePath()).get() == 'o') && false;
         },
         "old"},
        {"pair left open", [](const std::string&) {},
         [](Hdf5Output& o, const std::vector<PathRecord>& r) {
             // commit is called without endPair and has to refuse.
             return o.open() && o.beginPair(pairOf(1, 0, 2, 1), {}) &&
                    o.writeCombination({0, 0, 0, 0}, r) && o.commit();
         },
         nullptr},
        {"same pair twice", [](const std::string&) {},
         [](Hdf5Output& o, const std::vector<PathRecord>&) {
             const bool first = o.open() && o.beginPair(pairOf(1, 0, 2, 1), {}) && o.endPair();
             const bool second = o.beginPair(pairOf(1, 0, 2, 1), {});
             // False only if the first pair went well, the second with the same group name was
             // refused, and commit refused as well. One rejected pair thus spoils the whole file.
             return o.commit() || !first || second;
         },
         nullptr},
        {"combination outside a pair", [](const std::string&) {},
         [](Hdf5Output& o, const std::vector<PathRecord>& r) {
             // With no pair begun, the combination must be refused, and the commit after it too.
             return o.open() && (o.writeCombination({0, 0, 0, 0}, r) || o.commit());
         },
         nullptr},
        {"directory in its place",
         [](const std::string& d) { fs::create_directories(d + "/paths.h5/inside"); },
         [](Hdf5Output& o, const std::vector<PathRecord>&) { return o.open() && o.commit(); },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string directory = makeDir(c.name);
        c.prepare(directory);
        // Listed after prepare, so that the old file or directory counts as part of what must
        // remain.
        const std::vector<std::string> before = entriesOf(directory);
        {
            // The block makes the destructor run before the second listing, because any cleaning
            // up has to be finished by then.
            Hdf5Output output(directory, description());
            EXPECT_FALSE(c.write(output, records));
        }
        EXPECT_EQ(entriesOf(directory), before);
        if (c.oldText != nullptr) {
            EXPECT_EQ(textOf(directory + "/paths.h5"), c.oldText);
        }
    }
    // The listing above sees only the name paths.h5, so this looks inside to show that the
    // directory kept its content.
    EXPECT_TRUE(fs::is_directory(path("directory in its place/paths.h5/inside")));
}

// The final name starts as a link to a file in another directory. Writing through the link would
// overwrite that target; instead the link itself must give way to the new file, and not before
// commit.
TEST_F(Hdf5OutputTest, ReplacesAnOldFileOrLinkOnlyWhenComplete) {
    const std::string outside = makeDir("outside") + "/target";
    std::ofstream(outside) << "outside";
    const std::string directory = makeDir("results");
    ASSERT_EQ(::symlink(outside.c_str(), (directory + "/paths.h5").c_str()), 0);
    {
        Hdf5Output output(directory, description());
        ASSERT_TRUE(output.open());
        ASSERT_TRUE(output.beginPair(pairOf(1, 0, 2, 1), {}));
        // No combination is written: an empty pair is valid and still gets its group, which the
        // last check looks for.
        ASSERT_TRUE(output.endPair());
        EXPECT_TRUE(fs::is_symlink(directory + "/paths.h5"));
        ASSERT_TRUE(output.commit());
    }
    EXPECT_FALSE(fs::is_symlink(directory + "/paths.h5"));
    EXPECT_EQ(textOf(outside), "outside");
    EXPECT_EQ(entriesOf(directory), std::vector<std::string>{"paths.h5"});
    EXPECT_TRUE(Hdf5Reader(directory + "/paths.h5").exists("txSet001.txPt001.rxSet002"));
}

// A failed open must give the system's reason, must not create the directory, and must make a
// later commit fail too.
TEST_F(Hdf5OutputTest, MissingDirectoryFailsWithAReason) {
    Hdf5Output output(path("absent"), description());
    EXPECT_FALSE(output.open());
    EXPECT_NE(output.failure().find("No such file or directory"), std::string::npos)
        << output.failure();
    EXPECT_FALSE(output.commit());
    EXPECT_FALSE(fs::exists(path("absent")));
}

}  // namespace
