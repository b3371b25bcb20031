#pragma once

namespace tarvix::binary {

class BinaryOutputFileWrapper;

// Fills a wrapper's cache from a text index: each line names a path results file and its
// receiver point range, or the input power file. Reports nothing: every failure is silent.
class CacheFromTextIndex {
  public:
    explicit CacheFromTextIndex(BinaryOutputFileWrapper& cache) : w_(cache) {}

    bool build();

  private:
    BinaryOutputFileWrapper& w_;
};

}  // namespace tarvix::binary
