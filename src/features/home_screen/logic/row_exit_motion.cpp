/*
 * Maps time to the look of a leaving row. The free functions are pure: exitMotion turns progress
 * 0..1 into a RowMotion, while archiveHairline and desaturationMatrix turn single numbers into
 * drawing values. RowExitAnimator keeps one linear value per row, 1 shown and 0 gone, and motion()
 * passes 1 - value to exitMotion, so the easing lies in the curves and not in the animator. Each
 * change of target goes through runTo, which starts from the present value, so a row can turn
 * round midway without a jump. Finished rows stay in the map until collect() is called, and all
 * calls must use the same clock.
 */
#include "features/home_screen/logic/row_exit_motion.h"

#include <algorithm>
#include <cmath>

#include "design/motion/easing.h"

namespace kestrova::home {

namespace {

using design::unitProgress;
namespace curves = design::curves;

constexpr double kPlainMs = 240;

}  // namespace

double exitDurationMs(ExitKind kind) {
    switch (kind) {
        case ExitKind::move:
            return 680;
        case ExitKind::archive:
            return 420;
        case ExitKind::plain:
            break;
    }
    return kPlainMs;
}

RowMotion exitMotion(ExitKind kind, double t) {
    t = std::clamp(t, 0.0, 1.0);
    RowMotion m;
    switch (kind) {
        case ExitKind::move: {
            // The fade is over at t = 0.42 and the height starts to close at 0.48, so the gap in
            // the list closes only after the row itself has gone.
            const double d = curves::easeInCubic(unitProgress(t, 0, 0.42));
            const double e = curves::easeInOutCubic(unitProgress(t, 0.48, 1));
            m.scaleX = 1 - 0.06 * d;
            m.scaleY = 1 - 0.9 * d;
            m.opacity = 1 - d;
            m.heightFactor = 1 - e;
            m.dispersion = t;
            m.clipped = false;
            break;
        }
        case ExitKind::archive: {
            // Here the phases overlap: the height starts closing at t = 0.3, when the eased fade
            // stands at about 0.91, and the fade finishes at 0.55.
            const double d = curves::easeOutCubic(std::clamp(t / 0.55, 0.0, 1.0));
            const double e = curves::easeInOutCubic(std::clamp((t - 0.3) / 0.7, 0.0, 1.0));
            m.scaleX = m.scaleY = 1 - 0.03 * d;
            m.desaturate = d;
            m.opacity = 1 - d;
            m.heightFactor = 1 - e;
            m.hairline = t;
            break;
        }
        case ExitKind::plain: {
            const double c = curves::easeInOutCubic(1 - t);
            m.shiftY = 14 * (1 - c);
            m.opacity = c;
            m.heightFactor = c;
            m.closesToTop = true;
            break;
        }
    }
    return m;
}

Hairline archiveHairline(double progress, double width) {
    const double a = std::clamp(progress, 0.0, 1.0);
    const double s = std::sin(M_PI * a);
    // This catches the start, where the sine is 0. At a = 1 the sine of M_PI rounds to slightly
    // above 0, and the half-width test below ends the line instead.
    if (s <= 0 || width <= 0) {
        return {};
    }
    // Holds 0.46 of the width until a = 0.15, then shrinks to 0 at a = 0.9. For width 400 that is
    // 184 at first and 161 at a = 0.525.
    const double w =
        width * 0.46 * (1 - curves::easeInCubic(std::clamp((a - 0.15) / 0.75, 0.0, 1.0)));
    if (w < 0.5) {
        return {};
    }
    return {w, s};
}

std::array<double, 20> desaturationMatrix(double d) {
    // The share of colour kept. Each colour row sums to 1, so greys stay as they are; d = 0 gives
    // the identity and d = 1 gives three equal luminance rows.
    const double s = 1 - d;
    constexpr double r = 0.2126;
    constexpr double g = 0.7152;
    constexpr double b = 0.0722;
    return {r + (1 - r) * s,
            g * (1 - s),
            b * (1 - s),
            0,
            0,  //
            r * (1 - s),
            g + (1 - g) * s,
            b * (1 - s),
            0,
            0,  //
            r * (1 - s),
            g * (1 - s),
            b + (1 - b) * s,
            0,
            0,  //
            0,
            0,
            0,
            1,
            0};
}

double RowExitAnimator::Row::valueAt(double nowMs) const {
    // The duration covers the whole 0..1 range, so a shorter way takes less time at the same
    // speed: from 0.7 back to 1 at 240 ms takes 72 ms. A span of 0 would otherwise be a division
    // by zero.
    const double span = durationMs * std::abs(to - from);
    if (span <= 0) {
        return to;
    }
    const double k = std::clamp((nowMs - startMs) / span, 0.0, 1.0);
    return from + (to - from) * k;
}

void RowExitAnimator::runTo(Row& row, double target, double fullDurationMs, double nowMs) {
    // Must come first: valueAt reads the old target, start and duration that the next lines
    // overwrite.
    row.from = row.valueAt(nowMs);
    row.to = target;
    row.startMs = nowMs;
    row.durationMs = fullDurationMs;
}

void RowExitAnimator::predict(std::int64_t id, ExitKind kind, double nowMs) {
    Row& row = rows_[id];
    // A prediction that arrives after the exit has begun must not pull the row back up to a
    // partial target.
    if (row.exiting) {
        return;
    }
    row.latched = kind;
    row.kind = kind;
    // The predicted dimming ends where the move's fade ends or the archive's closing starts.
    runTo(row, kind == ExitKind::move ? 0.58 : 0.7, exitDurationMs(kind), nowMs);
}

void RowExitAnimator::clearPrediction(std::int64_t id, double nowMs) {
    const auto it = rows_.find(id);
    if (it == rows_.end() || it->second.exiting || !it->second.latched) {
        return;
    }
    runTo(it->second, 1, kPlainMs, nowMs);
    it->second.latched.reset();
}

void RowExitAnimator::startExit(std::int64_t id, std::optional<ExitKind> mark, double nowMs) {
    Row& row = rows_[id];
    row.exiting = true;
    // An explicit mark outranks the prediction. A predicted row goes on from its dimmed value: a
    // move resting at 0.58 needs another 394 ms or so of its 680.
    row.kind = mark.value_or(row.latched.value_or(ExitKind::plain));
    runTo(row, 0, exitDurationMs(row.kind), nowMs);
}

void RowExitAnimator::comeBack(std::int64_t id, double nowMs) {
    const auto it = rows_.find(id);
    if (it == rows_.end()) {
        return;
    }
    it->second.exiting = false;
    it->second.latched.reset();
    runTo(it->second, 1, kPlainMs, nowMs);
}

bool RowExitAnimator::isExiting(std::int64_t id) const {
    const auto it = rows_.find(id);
    return it != rows_.end() && it->second.exiting;
}

std::optional<RowMotion> RowExitAnimator::motion(std::int64_t id, double nowMs) const {
    const auto it = rows_.find(id);
    if (it == rows_.end()) {
        return std::nullopt;
    }
    const Row& row = it->second;
    const double value = row.valueAt(nowMs);
    // An exiting row still at 1 gets a motion, so it ignores the pointer from its first frame.
    if (value >= 1 && !row.exiting) {
        return std::nullopt;
    }
    RowMotion m = exitMotion(row.kind, 1 - value);
    m.ignoresPointer = row.exiting || row.latched.has_value();
    return m;
}

bool RowExitAnimator::animating(double nowMs) const {
    return std::any_of(rows_.begin(), rows_.end(), [nowMs](const auto& entry) {
        // A predicted row resting at its partial target counts as still, so it asks for no frames
        // while it waits.
        return entry.second.valueAt(nowMs) != entry.second.to;
    });
}

std::vector<std::int64_t> RowExitAnimator::collect(double nowMs) {
    std::vector<std::int64_t> done;
    for (auto it = rows_.begin(); it != rows_.end();) {
        const Row& row = it->second;
        const double value = row.valueAt(nowMs);
        // Latched rows fit neither branch and stay until they exit or the latch is cleared. The id
        // is read before the erase, which invalidates both the entry and `row`.
        if (row.exiting && value <= 0) {
            done.push_back(it->first);
            it = rows_.erase(it);
        } else if (!row.exiting && !row.latched && value >= 1) {
            it = rows_.erase(it);
        } else {
            ++it;
        }
    }
    return done;
}

}  // namespace kestrova::home
