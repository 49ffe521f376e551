// How a note row leaves the home list: a moved note disperses and collapses (680 ms), an
// archived one greys out under a sweeping hairline and closes (420 ms), any other slides up and
// fades (240 ms). Some exits are predicted before the data changes, and the row then dims part of
// the way. Pure values of time; the list draws them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace kestrova::home {

enum class ExitKind { plain, archive, move };

double exitDurationMs(ExitKind kind);

// How a row is drawn at exit progress t (0 shown .. 1 gone).
struct RowMotion {
    double opacity = 1;
    double scaleX = 1;
    double scaleY = 1;
    double heightFactor = 1;
    double shiftY = 0;         // up by this many px (the plain exit)
    bool closesToTop = false;  // the plain exit closes towards its top, the others to the centre
    double desaturate = 0;     // 0..1 (archive)
    std::optional<double> hairline;    // archive painter progress
    std::optional<double> dispersion;  // move painter progress
    bool clipped = true;
    bool ignoresPointer = false;
    friend bool operator==(const RowMotion&, const RowMotion&) = default;
};
RowMotion exitMotion(ExitKind kind, double t);

// The archive hairline's half-width (0: not drawn) and strength for a row `width` wide.
struct Hairline {
    double halfWidth = 0;
    double strength = 0;  // sin(π a): multiplies the colour's alpha
};
Hairline archiveHairline(double progress, double width);

// A 4 × 5 colour matrix that takes away `d` of the saturation (luminance weights 0.2126, 0.7152,
// 0.0722), alpha untouched, no offsets.
std::array<double, 20> desaturationMatrix(double d);

// The rows that are leaving or predicted to leave, each with its animation value (1 shown, 0 gone)
// run linearly towards a target. Time in milliseconds from any monotonic clock.
class RowExitAnimator {
  public:
    // An exit announced before the data changes: the row dims to where the exit's first phase ends.
    void predict(std::int64_t id, ExitKind kind, double nowMs);
    // The prediction is withdrawn: a latched row runs back to fully shown in 240 ms.
    void clearPrediction(std::int64_t id, double nowMs);
    // The note left the list: the row runs to 0 over the exit's duration (its kind: the mark
    // given, else the latched prediction, else plain).
    void startExit(std::int64_t id, std::optional<ExitKind> mark, double nowMs);
    // The note is back: the row runs forward to 1 in 240 ms, keeping its present value.
    void comeBack(std::int64_t id, double nowMs);

    bool isExiting(std::int64_t id) const;
    // Null for a row drawn plainly.
    std::optional<RowMotion> motion(std::int64_t id, double nowMs) const;
    bool animating(double nowMs) const;
    // Exits that reached 0 (they are forgotten); rows back at 1 without a prediction are dropped.
    std::vector<std::int64_t> collect(double nowMs);
    bool empty() const { return rows_.empty(); }

  private:
    struct Row {
        double from = 1;
        double to = 1;
        double startMs = 0;
        double durationMs = 240;  // for the whole 0..1 range
        std::optional<ExitKind> latched;
        ExitKind kind = ExitKind::plain;
        bool exiting = false;
        double valueAt(double nowMs) const;
    };
    void runTo(Row& row, double target, double fullDurationMs, double nowMs);

    std::map<std::int64_t, Row> rows_;
};

}  // namespace kestrova::home
