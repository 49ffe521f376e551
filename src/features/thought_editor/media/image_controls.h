// The rules behind a picture's controls: which actions its bar and menu offer, double taps, and
// the full-window preview's zoom, pan and drag-down-to-close.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::media {

struct ImageAction {
    std::string icon;
    std::string label;
    std::function<void()> run;
    bool destructive = false;
};

// What a picture (or one cell of a row) can do; an empty callback leaves its action out.
struct ImageActionHandlers {
    bool hasDisplaySource = false;  // Copy and View need a picture to show
    bool hasSourceUrl = false;      // "Source" instead of "Add source"
    std::function<void()> copy;
    std::function<void()> view;
    std::function<void()> editSource;
    std::function<void()> ungroup;  // rows only
    std::function<void()> remove;
};
// In order: Copy, View, Source / Add source, Ungroup, Delete.
std::vector<ImageAction> imageActions(const ImageActionHandlers& handlers);
// The bar shows icons only (labels as tooltips) on narrow blocks.
bool compactImageActionBar(int width, bool isRow);
// Menu items that stand below a divider: a destructive action that is not the first.
bool dividerBefore(const std::vector<ImageAction>& actions, std::size_t index);

// The resize grip's shine at progress t (0..1) along a bar of `length`: its strength
// s = sin(π t) and where the colour band ends along the bar, sweeping from before the bar's start
// to past its end.
struct GripShine {
    double strength = 0;
    double bandEnd = 0;
};
GripShine gripShine(double t, double length);
inline constexpr int kGripShineDelayMs = 180;
inline constexpr int kGripShineMs = 1500;

// Two taps with the same key within 300 ms; the second clears the record.
class DoubleTapDetector {
  public:
    bool registerTap(std::optional<int> key, std::int64_t nowMicros);

  private:
    std::optional<std::int64_t> lastTap_;
    std::optional<int> lastKey_;
};

// The preview card's vertical drag: down only from rest, closes past 140 px or on a flick.
class PreviewDismissDrag {
  public:
    void update(double dy, double windowHeight);
    // True when the card closes; otherwise the offset goes back to 0.
    bool end(double downwardSpeed);
    void cancel() { offset_ = 0; }
    double offset() const { return offset_; }
    // The backdrop fades while the card is pulled down.
    double backdropOpacity(double windowHeight) const;

  private:
    double offset_ = 0;
};

// Zoom (1..5) and pan of a fitted picture in the preview; the pan keeps the zoomed picture
// over the view.
class PreviewZoom {
  public:
    static constexpr double kMinScale = 1;
    static constexpr double kMaxScale = 5;
    // Zooms by `factor` about a point of the view (view coordinates, centre origin).
    void zoomAbout(double factor, double px, double py, double fittedWidth, double fittedHeight,
                   double viewWidth, double viewHeight);
    void panBy(double dx, double dy, double fittedWidth, double fittedHeight, double viewWidth,
               double viewHeight);
    void reset() { *this = {}; }
    double scale() const { return scale_; }
    double panX() const { return panX_; }
    double panY() const { return panY_; }

  private:
    void limitPan(double fittedWidth, double fittedHeight, double viewWidth, double viewHeight);
    double scale_ = 1;
    double panX_ = 0;
    double panY_ = 0;
};

// A drawn value that eases out (cubic) from where it stands to each new target over a fixed
// time: the grip's thickness, a picture fading in, the preview card's shift.
class EasedValue {
  public:
    EasedValue(double value, int durationMs) : from_(value), to_(value), durationMs_(durationMs) {}
    // Starts toward `target` from the value shown at `nowMicros`; at once without `animate`.
    void setTarget(double target, std::int64_t nowMicros, bool animate = true);
    double valueAt(std::int64_t nowMicros) const;
    bool runningAt(std::int64_t nowMicros) const;
    double target() const { return to_; }

  private:
    double from_;
    double to_;
    int durationMs_;
    std::int64_t start_ = 0;
    bool running_ = false;
};

}  // namespace kestrova::media
