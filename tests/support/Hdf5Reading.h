/*
 * Opens an HDF5 file read-only and hands out its datasets, attributes and filters as plain C++
 * values. Hdf5Reader holds the file identifier for its whole life, and its methods wrap the
 * identifiers they open in Hdf5Id, so these are closed on return. Failures show in the returned
 * value, such as an empty vector or a marker, and not as exceptions from HDF5.
 */
#pragma once

// Reading an HDF5 file back through the library's C API, for tests of what rayfold wrote.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <hdf5.h>

namespace rayfold::test {

// An identifier closed on destruction.
class Hdf5Id {
  public:
    // Takes over the identifier. The closer must suit its kind, such as H5Dclose for a dataset.
    Hdf5Id(hid_t id, herr_t (*closer)(hid_t)) : id_(id), closer_(closer) {}
    // A copy would close the same identifier a second time.
    Hdf5Id(const Hdf5Id&) = delete;
    Hdf5Id& operator=(const Hdf5Id&) = delete;
    ~Hdf5Id() {
        // HDF5 returns a negative identifier on failure, and there is nothing to close then.
        if (id_ >= 0) {
            closer_(id_);
        }
    }
    hid_t get() const { return id_; }
    explicit operator bool() const { return id_ >= 0; }

  private:
    hid_t id_;
    herr_t (*closer_)(hid_t);
};

class Hdf5Reader {
  public:
    explicit Hdf5Reader(const std::string& path)
        : file_(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose) {}

    bool isOpen() const { return static_cast<bool>(file_); }

    bool exists(const std::string& path) const {
        // A negative result, as for a path whose parent group does not exist, also counts as
        // absent.
        return H5Lexists(file_.get(), path.c_str(), H5P_DEFAULT) > 0;
    }

    std::vector<hsize_t> dims(const std::string& path) const {
        Hdf5Id dataset(H5Dopen2(file_.get(), path.c_str(), H5P_DEFAULT), H5Dclose);
        Hdf5Id space(H5Dget_space(dataset.get()), H5Sclose);
        // A failed rank query is negative; without the clamp it would convert to a huge size.
        // Scalar datasets have rank 0 and give an empty vector as well.
        std::vector<hsize_t> dims(
            static_cast<size_t>(std::max(0, H5Sget_simple_extent_ndims(space.get()))));
        H5Sget_simple_extent_dims(space.get(), dims.data(), nullptr);
        return dims;
    }

    // Every element of a numeric dataset, converted by the library to T.
    template <typename T>
    std::vector<T> values(const std::string& path, hid_t memoryType) const {
        // Starting at 1 makes a scalar dataset read one value; dimensions 3 and 4 give 12.
        size_t count = 1;
        for (hsize_t d : dims(path)) {
            count *= d;
        }
        std::vector<T> out(count);
        Hdf5Id dataset(H5Dopen2(file_.get(), path.c_str(), H5P_DEFAULT), H5Dclose);
        if (count > 0 &&
            H5Dread(dataset.get(), memoryType, H5S_ALL, H5S_ALL, H5P_DEFAULT, out.data()) < 0) {
            // Clearing keeps a failed read from looking like zeros. An absent dataset ends here
            // too: no dimensions, a count of 1, then a failing read.
            out.clear();
        }
        return out;
    }

    std::vector<double> reals(const std::string& path) const {
        return values<double>(path, H5T_NATIVE_DOUBLE);
    }
    std::vector<int64_t> integers(const std::string& path) const {
        return values<int64_t>(path, H5T_NATIVE_INT64);
    }

    std::vector<std::string> strings(const std::string& path) const {
        Hdf5Id dataset(H5Dopen2(file_.get(), path.c_str(), H5P_DEFAULT), H5Dclose);
        Hdf5Id type(H5Dget_type(dataset.get()), H5Tclose);
        const std::vector<hsize_t> shape = dims(path);
        // One pointer per entry of the first dimension, which suits a one-dimensional dataset of
        // variable-length strings.
        std::vector<char*> pointers(shape.empty() ? 0 : shape[0]);
        std::vector<std::string> out;
        if (!pointers.empty() && H5Dread(dataset.get(), type.get(), H5S_ALL, H5S_ALL, H5P_DEFAULT,
                                         pointers.data()) >= 0) {
            for (char* text : pointers) {
                out.emplace_back(text);
            }
            Hdf5Id space(H5Dget_space(dataset.get()), H5Sclose);
            // The library allocated the texts during the read, so they are freed through it, after
            // being copied.
            H5Dvlen_reclaim(type.get(), space.get(), H5P_DEFAULT, pointers.data());
        }
        return out;
    }

    std::string textAttribute(const std::string& object, const std::string& name) const {
        Hdf5Id attribute(
            H5Aopen_by_name(file_.get(), object.c_str(), name.c_str(), H5P_DEFAULT, H5P_DEFAULT),
            H5Aclose);
        // Read as stored: HDF5 converts no text between ASCII and UTF-8.
        Hdf5Id type(H5Aget_type(attribute.get()), H5Tclose);
        char* text = nullptr;
        // The read must come last: it fills a char pointer, which fits variable-length strings
        // alone.
        if (!attribute || H5Tis_variable_str(type.get()) <= 0 ||
            H5Aread(attribute.get(), type.get(), &text) < 0 || text == nullptr) {
            return "<missing>";
        }
        std::string out(text);
        H5free_memory(text);
        return out;
    }

    double realAttribute(const std::string& object, const std::string& name) const {
        // Comes back unchanged when the attribute cannot be opened.
        double value = -12345.0;
        readAttribute(object, name, H5T_NATIVE_DOUBLE, &value);
        return value;
    }
    int64_t integerAttribute(const std::string& object, const std::string& name) const {
        int64_t value = -12345;
        readAttribute(object, name, H5T_NATIVE_INT64, &value);
        return value;
    }

    // The filters of a chunked dataset in pipeline order (H5Z_FILTER_SHUFFLE, ...).
    std::vector<H5Z_filter_t> filters(const std::string& path) const {
        Hdf5Id dataset(H5Dopen2(file_.get(), path.c_str(), H5P_DEFAULT), H5Dclose);
        Hdf5Id creation(H5Dget_create_plist(dataset.get()), H5Pclose);
        std::vector<H5Z_filter_t> out;
        // A negative count on failure skips the loop and leaves the list empty.
        const int count = H5Pget_nfilters(creation.get());
        for (int k = 0; k < count; ++k) {
            unsigned flags = 0;
            size_t elements = 0;
            out.push_back(H5Pget_filter2(creation.get(), static_cast<unsigned>(k), &flags,
                                         &elements, nullptr, 0, nullptr, nullptr));
        }
        return out;
    }

  private:
    void readAttribute(const std::string& object, const std::string& name, hid_t type,
                       void* value) const {
        Hdf5Id attribute(
            H5Aopen_by_name(file_.get(), object.c_str(), name.c_str(), H5P_DEFAULT, H5P_DEFAULT),
            H5Aclose);
        if (attribute) {
            H5Aread(attribute.get(), type, value);
        }
    }

    Hdf5Id file_;
};

}  // namespace rayfold::test
