// A sideways swipe on a note row: to the right it opens the processing pane, to the left it
// archives. The row follows the finger (or the touchpad), commits past 40 % of its width and
// always slides back: the list drops an archived note by itself.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "db/gen/thoughts.h"
#include "design/theme/app_semantic_colors.h"

namespace kestrova::home {

enum class RowSwipeAction { process, archive };

class RowSwipe {
  public:
    static constexpr double kCommitFraction = 0.4;

    void begin(std::int64_t thoughtId, double rowWidth);
    void moveBy(double dx);
    // The action the release commits to, if any; the row then slides back from where it is.
    std::optional<RowSwipeAction> end();
    void cancel();

    bool active() const { return thoughtId_.has_value(); }
    std::optional<std::int64_t> thoughtId() const { return thoughtId_; }
    double offset() const { return offset_; }
    // 0..1 of a swipe to the right; 0 for a swipe to the left.
    double processProgress() const;

  private:
    std::optional<std::int64_t> thoughtId_;
    double width_ = 0;
    double offset_ = 0;
};

// The colours of what the note is, for the panel a swipe to the right reveals: task, due date,
// reminder, event, web link, text; the primary colour when none applies. No colour twice.
std::vector<design::Argb> processSwipeColors(const db::Thought& note, bool hasWebLink,
                                             const design::AppSemanticColors& semantic,
                                             design::Argb primary);

}  // namespace kestrova::home
