// The boo ghost: typing "boo" in the editor during Halloween lets a tiny ghost rise from the
// caret. Without drawing: when a paragraph calls it (once, until its text changes and comes back)
// and where the ghost is during its 1.5 s.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrova::festive {

inline constexpr std::int64_t kBooGhostMs = 1500;
inline constexpr double kBooGhostWidth = 16;
inline constexpr double kBooGhostHeight = 18;

struct BooGhostFrame {
    double x = 0, y = 0;  // the ghost's top left
    double opacity = 0;
};
// At progress `t` (0..1) of a ghost rising from (atX, atY).
BooGhostFrame booGhostFrame(double t, double atX, double atY);

// Follows the caret's paragraph after each change. It keeps only which paragraph last called the
// ghost, never the text.
class BooTrigger {
  public:
    // True when the ghost should rise now: the paragraph's text, trimmed and in any case, is
    // "boo", the caret is collapsed at its end, and this paragraph has not called it since its
    // text was last something else.
    bool feed(std::int64_t paragraph, std::string_view text, bool caretCollapsedAtEnd);

  private:
    std::optional<std::int64_t> calledBy_;
};

}  // namespace kestrova::festive
