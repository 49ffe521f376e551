#pragma once
// Rewrites the cell references of formula sources when rows or columns of a table are inserted,
// deleted or moved, so each reference keeps pointing at the same cell. Only reference text is
// touched; every other character of a source stays as written.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/formulas/formula_parser.h"

namespace kestrova::formulas {

// How the indexes of one axis map from before a change to after it.
class FormulaAxisTransform {
  public:
    static FormulaAxisTransform identity(int length);
    static FormulaAxisTransform insertion(int length, int index);
    static FormulaAxisTransform deletion(int length, int count, int start);
    // Moves the block [start, start + count) to the insertion point `target` (old order).
    static FormulaAxisTransform move(int length, int count, int start, int target);

    std::optional<int> map(long long index) const;
    const std::vector<std::optional<int>>& mapping() const { return mapping_; }
    const std::vector<std::pair<int, int>>& insertedSpans() const { return insertedSpans_; }
    int length() const { return static_cast<int>(mapping_.size()); }

  private:
    std::vector<std::optional<int>> mapping_;
    std::vector<std::pair<int, int>> insertedSpans_;
};

struct FormulaTableTransform {
    FormulaAxisTransform rows;
    FormulaAxisTransform columns;
};

// Offsets count UTF-16 units of the source before the change.
struct FormulaSourceEdit {
    int start = 0;
    int end = 0;
    std::string replacement;
    bool operator==(const FormulaSourceEdit&) const = default;
};

struct FormulaSourceTransformation {
    std::string source;
    std::vector<FormulaSourceEdit> edits;
};

struct FormulaReferenceRegion {
    int start = 0;
    int end = 0;
    std::optional<FormulaReference> first;
    std::optional<FormulaReference> second;  // set for a range
};

struct FormulaReferenceScan {
    std::vector<FormulaReferenceRegion> regions;
    std::optional<FormulaError> error;
};

// The change would break a limit of the formula language; the table change must not happen.
class FormulaReferenceTransformException : public std::runtime_error {
  public:
    explicit FormulaReferenceTransformException(FormulaError error)
        : std::runtime_error(error.message), error_(std::move(error)) {}
    const FormulaError& error() const { return error_; }

  private:
    FormulaError error_;
};

// The message shown when a table change is refused for a formula.
inline constexpr const char* kFormulaTooComplexMessage =
    "This table change would make a formula too complex. Simplify the formula first.";

class FormulaReferenceTransformer {
  public:
    using RegionRewriter =
        std::function<std::vector<FormulaSourceEdit>(const FormulaReferenceRegion&)>;

    explicit FormulaReferenceTransformer(FormulaLimits limits = kDefaultFormulaLimits)
        : limits_(limits) {}

    FormulaReferenceScan scanReferences(std::string_view source) const;
    FormulaSourceTransformation transformSource(std::string_view source,
                                                const RegionRewriter& rewriteRegion) const;
    // Rewrites a formula for a table change (rows and columns counted before the change).
    FormulaSourceTransformation transformForTable(std::string_view source,
                                                  const FormulaTableTransform& change) const;
    const FormulaLimits& limits() const { return limits_; }

  private:
    FormulaLimits limits_;
};

// The region rewriter used for table changes.
std::vector<FormulaSourceEdit> rewriteRegionForTable(std::u16string_view source,
                                                     const FormulaReferenceRegion& region,
                                                     const FormulaTableTransform& change);

// A1 text of (row, column) with the "$" anchors of `reference`.
std::string referenceText(const FormulaReference& reference, int row, int column);

// The maximal runs of new indexes that old indexes a..b (either order) map to.
std::vector<std::pair<int, int>> axisRuns(const FormulaAxisTransform& axis, int a, int b);

}  // namespace kestrova::formulas
