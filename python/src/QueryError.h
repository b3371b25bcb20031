#pragma once

#include <stdexcept>

namespace rayfold::python {

// A query the data cannot answer although the files read well (rayfold.QueryError).
class QueryError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace rayfold::python
