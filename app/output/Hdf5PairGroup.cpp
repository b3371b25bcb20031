/*
 * Stores one transmitter/receiver pair as an HDF5 group of columns, in which entry n of each path
 * column belongs to path row n. The constructor creates the group with its attributes and
 * datasets; positions and combinations are then appended, singly or as a HeldRows batch, and
 * close() ends the group. A combination holds no paths itself but a first row and a row count into
 * the path columns, and a path refers to its interaction text by number. ok_ carries the outcome
 * from call to call: a call that finds it false writes no combination.
 */
#include "app/output/Hdf5PairGroup.h"

#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include "app/output/Hdf5Attributes.h"

namespace rayfold {

namespace {

constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();
constexpr hsize_t kRowChunk = 65536;
constexpr hsize_t kCombinationChunk = 16384;
constexpr hsize_t kStringChunk = 1024;
constexpr hsize_t kPositionChunk = 8192;

constexpr int32_t kPointToSet = 1;
constexpr int32_t kMonostatic = 8;
constexpr int32_t kManyToPoint = 9;

// The path type is the low four bits of the path id, so it lies in 0 to 15: id 0x25 gives 5.
uint8_t pathTypeOf(uint32_t pathId) {
    return static_cast<uint8_t>(pathId & 0xFu);
}

Hdf5ColumnLayout layoutOf(hid_t fileType, hid_t memoryType, size_t size, hsize_t chunk) {
    Hdf5ColumnLayout layout;
    layout.fileType = fileType;
    layout.memoryType = memoryType;
    layout.elementSize = size;
    layout.chunkRows = chunk;
    return layout;
}

Hdf5ColumnLayout realRows() {
    Hdf5ColumnLayout layout =
        layoutOf(H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, sizeof(double), kRowChunk);
    layout.runsOnly = true;
    return layout;
}

Hdf5ColumnLayout countColumn(hsize_t chunk) {
    return layoutOf(H5T_STD_U32LE, H5T_NATIVE_UINT32, sizeof(uint32_t), chunk);
}

Hdf5ColumnLayout positionRows() {
    Hdf5ColumnLayout layout =
        layoutOf(H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, sizeof(double), kPositionChunk);
    layout.width = 3;
    // The layout keeps a pointer, so the fill value needs static storage, which a namespace-scope
    // constant has.
    layout.fill = &kUnknown;
    return layout;
}

Hdf5ColumnLayout stringRows(hid_t type) {
    Hdf5ColumnLayout layout = layoutOf(type, type, sizeof(const char*), kStringChunk);
    layout.shuffle = false;
    layout.variableLength = true;
    return layout;
}

// On failure the copied type is closed and an empty handle returned, which the constructor turns
// into a false ok_.
Hdf5Handle byteStringType() {
    Hdf5Handle type(H5Tcopy(H5T_C_S1), H5Tclose);
    if (type && (H5Tset_size(type.get(), H5T_VARIABLE) < 0 ||
                 H5Tset_cset(type.get(), H5T_CSET_ASCII) < 0)) {
        return {};
    }
    return type;
}

const char* kindName(int32_t kind) {
    switch (kind) {
        case kPointToSet:
            return "point to set";
        case kMonostatic:
            return "monostatic";
        case kManyToPoint:
            return "many to point";
        default:
            return "unknown";
    }
}

}  // namespace

// group_ and stringType_ are declared before the columns, so they exist when the columns are
// created from them. H5Gcreate2 fails when the name is already in the file, so a pair cannot be
// written twice; the failure shows in ok_.
Hdf5PairGroup::Hdf5PairGroup(hid_t file, const std::string& name, const PairDescription& pair,
                             const LocalPosition& txPosition, Hdf5ChunkWriter& writer)
    : group_(H5Gcreate2(file, name.c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Gclose),
      stringType_(byteStringType()),
      receiverPoints_(pair.receiverPoints),
      pathId_(group_.get(), "path_id", countColumn(kRowChunk), writer),
      pathType_(group_.get(), "path_type",
                layoutOf(H5T_STD_U8LE, H5T_NATIVE_UINT8, sizeof(uint8_t), kRowChunk), writer),
      interaction_(group_.get(), "interaction",
                   layoutOf(H5T_STD_I32LE, H5T_NATIVE_INT32, sizeof(int32_t), kRowChunk), writer),
      power_(group_.get(), "power_dbm", realRows(), writer),
      phase_(group_.get(), "phase_deg", realRows(), writer),
      toa_(group_.get(), "toa_s", realRows(), writer),
      aoaPhi_(group_.get(), "aoa_phi_deg", realRows(), writer),
      aoaTheta_(group_.get(), "aoa_theta_deg", realRows(), writer),
      aodPhi_(group_.get(), "aod_phi_deg", realRows(), writer),
      aodTheta_(group_.get(), "aod_theta_deg", realRows(), writer),
      rxPoint_(group_.get(), "rx_point", countColumn(kCombinationChunk), writer),
      txElement_(group_.get(), "tx_element", countColumn(kCombinationChunk), writer),
      rxElement_(group_.get(), "rx_element", countColumn(kCombinationChunk), writer),
      instance_(group_.get(), "instance", countColumn(kCombinationChunk), writer),
      firstRow_(group_.get(), "first_row",
                layoutOf(H5T_STD_U64LE, H5T_NATIVE_UINT64, sizeof(uint64_t), kCombinationChunk),
                writer),
      rowCount_(group_.get(), "row_count", countColumn(kCombinationChunk), writer),
      interactionStrings_(group_.get(), "interaction_strings", stringRows(stringType_.get()),
                          writer),
      rxPosition_(group_.get(), "rx_position", positionRows(), writer) {
    // The columns with a unit are checked in the second loop below, the others in the first. A new
    // column belongs in one of these lists and in the one in close().
    const std::pair<const Hdf5Column*, const char*> units[] = {
        {&power_, "dBm"},    {&phase_, "deg"},  {&toa_, "s"},        {&aoaPhi_, "deg"},
        {&aoaTheta_, "deg"}, {&aodPhi_, "deg"}, {&aodTheta_, "deg"}, {&rxPosition_, "m"},
    };
    ok_ = stringType_ && writeAttributes(pair) && writeTxPosition(txPosition);
    for (const Hdf5Column* column :
         {&pathId_, &pathType_, &interaction_, &rxPoint_, &txElement_, &rxElement_, &instance_,
          &firstRow_, &rowCount_, &interactionStrings_}) {
        ok_ = ok_ && column->valid();
    }
    for (const auto& [column, unit] : units) {
        ok_ = ok_ && column->valid() && writeTextAttribute(column->dataset(), "units", unit);
    }
}

bool Hdf5PairGroup::writeAttributes(const PairDescription& pair) {
    const hid_t group = group_.get();
    // Points count from 1 here as in the file names; the index's own number is kept too.
    return group_ && writeUnsignedAttribute(group, "tx_set_id", pair.txSetId) &&
           writeUnsignedAttribute(group, "rx_set_id", pair.rxSetId) &&
           writeUnsignedAttribute(group, "tx_point", static_cast<uint32_t>(pair.txPoint) + 1u) &&
           writeSignedAttribute(group, "kind", pair.kind) &&
           writeTextAttribute(group, "kind_name", kindName(pair.kind)) &&
           writeUnsignedAttribute(group, "tx_elements", pair.txElements) &&
           writeUnsignedAttribute(group, "rx_elements", pair.rxElements) &&
           writeUnsignedAttribute(group, "instances", pair.instances) &&
           writeUnsignedAttribute(group, "receiver_points", pair.receiverPoints);
}

bool Hdf5PairGroup::writeTxPosition(const LocalPosition& position) {
    const std::array<double, 3> values{position.x, position.y, position.z};
    const hsize_t dims[1] = {3};
    const Hdf5Handle space(H5Screate_simple(1, dims, nullptr), H5Sclose);
    const Hdf5Handle dataset(H5Dcreate2(group_.get(), "tx_position", H5T_IEEE_F64LE, space.get(),
                                        H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
                             H5Dclose);
    return dataset &&
           H5Dwrite(dataset.get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT,
                    values.data()) >= 0 &&
           writeTextAttribute(dataset.get(), "units", "m");
}

// Row n of rx_position is receiver point n, counted from 0. With nextPosition_ at 2, a call for
// point 4 appends NaN rows for 2 and 3, then the position, and leaves nextPosition_ at 5; a later
// call for point 3 or 4 is ignored, since rows are only appended.
void Hdf5PairGroup::receiverPosition(uint32_t rxPoint, const LocalPosition& position) {
    // Points the walk passed over keep the dataset's fill value, NaN.
    if (!ok_ || rxPoint < nextPosition_ || rxPoint >= receiverPoints_) {
        return;
    }
    const double unknown[3] = {kUnknown, kUnknown, kUnknown};
    for (; nextPosition_ < rxPoint; ++nextPosition_) {
        ok_ = rxPosition_.append(unknown);
    }
    const double values[3] = {position.x, position.y, position.z};
    ok_ = rxPosition_.append(values);
    nextPosition_ = rxPoint + 1;
}

// Texts are numbered from 0 in the order they first come, and a repeated text gets its earlier
// number without a new table row. An empty text takes no place in the table and gives -1.
int32_t Hdf5PairGroup::interactionIndex(const std::string& interactions) {
    if (interactions.empty()) {
        return -1;
    }
    const auto [place, added] =
        interactions_.try_emplace(interactions, static_cast<int32_t>(interactions_.size()));
    if (added) {
        const char* text = place->first.c_str();
        ok_ = ok_ && interactions_.size() <= static_cast<size_t>(INT32_MAX) &&
              interactionStrings_.append(&text);
    }
    return place->second;
}

// A record adds one entry to each of the ten path columns. When one append fails the columns may
// differ in length, so the caller must put the result into ok_ and write no more.
bool Hdf5PairGroup::appendRecord(const PathRecord& record) {
    const uint8_t type = pathTypeOf(record.pathId);
    const int32_t interaction = interactionIndex(record.interactions);
    bool ok = pathId_.append(&record.pathId) && pathType_.append(&type) &&
              interaction_.append(&interaction);
    for (auto [column, value] : {std::pair{&power_, record.powerDbm},
                                 {&phase_, record.phaseDeg},
                                 {&toa_, record.toaSeconds},
                                 {&aoaPhi_, record.aoaPhiDeg},
                                 {&aoaTheta_, record.aoaThetaDeg},
                                 {&aodPhi_, record.aodPhiDeg},
                                 {&aodTheta_, record.aodThetaDeg}}) {
        ok = ok && column->append(&value);
    }
    return ok;
}

bool Hdf5PairGroup::appendCombination(const Combination& combination, uint64_t firstRow,
                                      uint32_t rowCount) {
    // Points, elements and instances are stored from 1, while first_row counts from 0: rxPoint 0
    // becomes 1.
    const uint32_t numbers[4] = {combination.rxPoint + 1u, combination.txElement + 1u,
                                 combination.rxElement + 1u, combination.instance + 1u};
    return rxPoint_.append(&numbers[0]) && txElement_.append(&numbers[1]) &&
           rxElement_.append(&numbers[2]) && instance_.append(&numbers[3]) &&
           firstRow_.append(&firstRow) && rowCount_.append(&rowCount);
}

bool Hdf5PairGroup::writeCombination(const Combination& combination,
                                     std::span<const PathRecord> records) {
    if (!ok_ || records.size() > UINT32_MAX) {
        return ok_ = false;
    }
    // rows() is read before the records are added, so it is the index of the first one. After 120
    // rows, a combination of 5 gets first_row 120 and row_count 5, and the next starts at 125.
    ok_ = appendCombination(combination, pathId_.rows(), static_cast<uint32_t>(records.size()));
    for (const PathRecord& record : records) {
        ok_ = ok_ && appendRecord(record);
    }
    return ok_;
}

bool Hdf5PairGroup::appendHeldRows(std::span<const HeldRows::Row> rows,
                                   std::span<const int32_t> stringIndex) {
    if (rows.empty()) {
        return ok_;
    }
    // Types and string numbers have to be worked out, so they go through arrays of their own; the
    // other columns are read straight from the rows.
    std::vector<uint8_t> types(rows.size());
    std::vector<int32_t> interactions(rows.size());
    for (size_t k = 0; k < rows.size(); ++k) {
        types[k] = pathTypeOf(rows[k].pathId);
        const int32_t held = rows[k].interaction;
        // held indexes the batch's own strings, stringIndex turns it into the number in this
        // pair's table. When the table already has two texts and the batch brings two new ones,
        // held 1 becomes 3.
        interactions[k] = held < 0 ? -1 : stringIndex[static_cast<size_t>(held)];
    }
    // Each column takes its field of every row at once.
    constexpr size_t stride = sizeof(HeldRows::Row);
    bool ok = pathId_.appendStrided(&rows[0].pathId, stride, rows.size()) &&
              pathType_.appendStrided(types.data(), sizeof(uint8_t), rows.size()) &&
              interaction_.appendStrided(interactions.data(), sizeof(int32_t), rows.size());
    Hdf5Column* const values[] = {&power_,    &phase_,  &toa_,     &aoaPhi_,
                                  &aoaTheta_, &aodPhi_, &aodTheta_};
    // Column v takes values[v] of a row, so the list must keep the order of that array; the
    // assertion checks only the count.
    static_assert(std::size(values) == std::size(HeldRows::Row{}.values));
    for (size_t v = 0; v < std::size(values); ++v) {
        ok = ok && values[v]->appendStrided(&rows[0].values[v], stride, rows.size());
    }
    return ok_ = ok_ && ok;
}

bool Hdf5PairGroup::writeHeld(const HeldRows& held) {
    // The pair's table numbers strings in the order they first came: for the rows told so far
    // and then these, that is the held strings' own order after the strings it has.
    std::vector<int32_t> stringIndex;
    stringIndex.reserve(held.strings().size());
    for (const std::string& text : held.strings()) {
        stringIndex.push_back(interactionIndex(text));
    }
    // The path rows follow only after all steps, so rows() stands still during the loop and the
    // start is counted here. With 100 rows written, steps of 3, 0 and 2 rows get first rows 100,
    // none and 103.
    uint64_t firstRow = pathId_.rows();
    for (const HeldRows::Step& step : held.steps()) {
        // kPosition marks a step that carries a position, not a row count, so it is tested before
        // rows is used as a number.
        if (step.rows == HeldRows::Step::kPosition) {
            receiverPosition(step.combination.rxPoint, step.position);
            continue;
        }
        // Told one by one, a combination without paths never reaches this form.
        if (step.rows == 0) {
            continue;
        }
        ok_ = ok_ && appendCombination(step.combination, firstRow, step.rows);
        firstRow += step.rows;
    }
    return ok_ && appendHeldRows(held.rows(), stringIndex);
}

bool Hdf5PairGroup::close() {
    // Starting from ok_ keeps an earlier failure in the result even if every column then closes.
    bool closed = ok_;
    for (Hdf5Column* column :
         {&pathId_, &pathType_, &interaction_, &power_, &phase_, &toa_, &aoaPhi_, &aoaTheta_,
          &aodPhi_, &aodTheta_, &rxPoint_, &txElement_, &rxElement_, &instance_, &firstRow_,
          &rowCount_, &interactionStrings_}) {
        // close() stands first in the expression so that it runs for the remaining columns even
        // after one failed.
        closed = column->close() && closed;
    }
    // Points after the last one told have no row yet, so the full number of points is handed over
    // here.
    closed = rxPosition_.closeWithRows(receiverPoints_) && closed;
    closed = group_.close() && closed;
    ok_ = false;
    return closed;
}

}  // namespace rayfold
