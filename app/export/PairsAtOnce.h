#pragma once

#include <memory>

namespace rayfold {

// Pairs walked at once, at most: each holds a reader and its form's buffers.
inline constexpr unsigned kPairsAtOnce = 4;

struct ResultSet;
struct DirectoryReport;
class OutputForm;
class RunMessages;
class RunProgress;

// Where a walk of each pair once puts its pairs: a form of its own for each, so that pairs can
// be walked side by side.
class PairForms {
  public:
    virtual ~PairForms() = default;
    // A form for one pair, made and used on the thread that walks the pair.
    virtual std::unique_ptr<OutputForm> formForPair() = 0;
    // The pair's form once the pair is told, in the order of the index; the form is done with.
    virtual void pairTold(OutputForm& form) = 0;
};

// Exports each pair of a loaded set once, however many path file entries list it, under a
// heading naming the pair, each into a form from forms: up to `workers` pairs at a time, their
// lines, reasons and counts told in the order of the index, so that what is said is what one
// worker would say. Fills report as exportResultSet does; false when a reader cannot be built
// (later pairs are not told), a form could not write something, or anything threw.
bool exportEachPairOnce(const ResultSet& set, PairForms& forms, RunMessages& messages,
                        DirectoryReport& report, RunProgress& progress, unsigned workers);

}  // namespace rayfold
