/*
 * Decides how picture controls behave from plain numbers: sizes, drags, speeds and timestamps go
 * in, and actions, offsets and eased values come out. It reads no clock, so callers pass the time
 * in microseconds to DoubleTapDetector and EasedValue. In the preview, zoomAbout and panBy both
 * finish in limitPan, while a drag is fed through update and settled by end.
 */
#include "features/thought_editor/media/image_controls.h"

#include <algorithm>
#include <cmath>

namespace kestrova::media {

namespace {
constexpr std::int64_t kDoubleTapMicros = 300'000;
constexpr double kDismissOffset = 140;
constexpr double kDismissSpeed = 900;
}  // namespace

std::vector<ImageAction> imageActions(const ImageActionHandlers& h) {
    std::vector<ImageAction> actions;
    if (h.hasDisplaySource && h.copy) {
        actions.push_back({"edit-copy-symbolic", "Copy", h.copy, false});
    }
    if (h.hasDisplaySource && h.view) {
        actions.push_back({"view-fullscreen-symbolic", "View", h.view, false});
    }
    if (h.editSource) {
        actions.push_back({"insert-link-symbolic", h.hasSourceUrl ? "Source" : "Add source",
                           h.editSource, false});
    }
    if (h.ungroup) {
        actions.push_back({"view-dual-symbolic", "Ungroup", h.ungroup, false});
    }
    if (h.remove) {
        actions.push_back({"user-trash-symbolic", "Delete", h.remove, true});
    }
    return actions;
}

bool compactImageActionBar(int width, bool isRow) {
    // A width of 400 is compact for a row but not for a single picture.
    return width < (isRow ? 440 : 340);
}

bool dividerBefore(const std::vector<ImageAction>& actions, std::size_t index) {
    return index > 0 && index < actions.size() && actions[index].destructive;
}

GripShine gripShine(double t, double length) {
    const double v = std::clamp(t, 0.0, 1.0);
    // Slow at both ends, fast in the middle. With length 100 the band ends at -90 for t = 0, at 50
    // for t = 0.5, where the strength peaks at 1, and at 190 for t = 1.
    const double eased = v < 0.5 ? 4 * v * v * v : 1 - std::pow(-2 * v + 2, 3) / 2;
    return {std::sin(M_PI * v), -0.9 * length + 2.8 * length * eased};
}

bool DoubleTapDetector::registerTap(std::optional<int> key, std::int64_t nowMicros) {
    // Exactly 300 ms still counts. A late tap or another key becomes the new first tap.
    if (lastTap_ && lastKey_ == key && nowMicros - *lastTap_ <= kDoubleTapMicros) {
        lastTap_.reset();
        lastKey_.reset();
        return true;
    }
    lastTap_ = nowMicros;
    lastKey_ = key;
    return false;
}

void PreviewDismissDrag::update(double dy, double windowHeight) {
    // An upward drag at rest does nothing.
    if (dy > 0 || offset_ > 0) {
        // Once pulled down, upward moves count too, but stop at rest: 50 with dy -80 gives 0.
        offset_ = std::clamp(offset_ + dy, 0.0, std::max(0.0, windowHeight));
    }
}

bool PreviewDismissDrag::end(double downwardSpeed) {
    if (offset_ > kDismissOffset || downwardSpeed > kDismissSpeed) {
        return true;
    }
    offset_ = 0;
    return false;
}

double PreviewDismissDrag::backdropOpacity(double windowHeight) const {
    // Pulling 200 of 1000 gives 0.52; from 40 percent on it stays at 0.32.
    const double pulled = windowHeight > 0 ? offset_ / windowHeight : 0;
    return 0.72 - std::clamp(pulled, 0.0, 0.4);
}

void PreviewZoom::zoomAbout(double factor, double px, double py, double fw, double fh, double vw,
                            double vh) {
    const double next = std::clamp(scale_ * factor, kMinScale, kMaxScale);
    // The ratio after clamping, so that the pan matches the real change: scale 4 with factor 2
    // stops at 5, a ratio of 1.25.
    const double applied = next / scale_;
    // The point under the pointer stays where it is.
    panX_ = px - (px - panX_) * applied;
    panY_ = py - (py - panY_) * applied;
    scale_ = next;
    limitPan(fw, fh, vw, vh);
}

void PreviewZoom::panBy(double dx, double dy, double fw, double fh, double vw, double vh) {
    panX_ += dx;
    panY_ += dy;
    limitPan(fw, fh, vw, vh);
}

void PreviewZoom::limitPan(double fw, double fh, double vw, double vh) {
    // A side smaller than the view stays centred; a larger one may move until its edge.
    const double slackX = std::max(0.0, (fw * scale_ - vw) / 2);
    const double slackY = std::max(0.0, (fh * scale_ - vh) / 2);
    // A width of 800 at scale 2 in a view of 1000 may move 300 either way.
    panX_ = std::clamp(panX_, -slackX, slackX);
    panY_ = std::clamp(panY_, -slackY, slackY);
}

void EasedValue::setTarget(double target, std::int64_t nowMicros, bool animate) {
    // Read before the fields change, so a new target in mid-run starts without a jump.
    const double shown = valueAt(nowMicros);
    to_ = target;
    running_ = animate && durationMs_ > 0 && shown != target;
    from_ = running_ ? shown : target;
    start_ = nowMicros;
}

double EasedValue::valueAt(std::int64_t nowMicros) const {
    if (!running_) {
        return to_;
    }
    const double t =
        std::clamp(static_cast<double>(nowMicros - start_) / (durationMs_ * 1000.0), 0.0, 1.0);
    // Halfway through the time, 0.875 of the way is done.
    const double eased = 1 - std::pow(1 - t, 3);
    return from_ + (to_ - from_) * eased;
}

bool EasedValue::runningAt(std::int64_t nowMicros) const {
    // running_ stays set after the end; the elapsed time decides.
    return running_ && nowMicros - start_ < static_cast<std::int64_t>(durationMs_) * 1000;
}

}  // namespace kestrova::media
