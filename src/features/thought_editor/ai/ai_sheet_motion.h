// The rules of the AI sheet over the note editor and its edge glow, without a display: the
// sheet's slide (220 ms for a full run, ease-out cubic, immediate under reduced motion), the
// drag that closes it, the report of what the open sheet shows, the glow's accessible label,
// and the glow's four animations driven by its inputs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "design/motion/app_motion.h"

namespace kestrova::thought_editor {

class ThoughtAiSheetMotion {
  public:
    static constexpr double kSlideSeconds = 0.22;
    static constexpr double kWidthFraction = 0.94;
    static constexpr double kBarrierOpacity = 0.16;
    static constexpr double kCloseDistance = 64;
    static constexpr double kCloseSpeed = 450;  // logical pixels per second, to the right

    double position() const { return position_; }
    bool animating() const { return target_.has_value(); }
    // Reduced motion sets the position at once; otherwise it eases there, a full run in 220 ms.
    void animateTo(double target, bool reducedMotion);
    // Advances a running slide; true when the position changed.
    bool tick(double seconds);

    void dragStart();
    void dragUpdate(double dx, double windowWidth);
    // True when the drag closes the sheet; otherwise it slides back open.
    bool dragEnd(double velocityX, bool reducedMotion);
    void dragCancel(bool reducedMotion);
    double dragOffset() const { return dragOffset_; }

    // How far right the sheet is drawn: none under reduced motion.
    double sheetShift(double sheetWidth, bool reducedMotion) const;

  private:
    double position_ = 0;
    double from_ = 0;
    std::optional<double> target_;
    double elapsed_ = 0;
    double runSeconds_ = 0;
    double dragOffset_ = 0;
};

// What the open sheet shows for its note: reported once per change.
struct ThoughtAiReport {
    std::int64_t thoughtId = 0;
    std::optional<std::string> conversationId{};
    std::optional<std::int64_t> answerId{};
    friend bool operator==(const ThoughtAiReport&, const ThoughtAiReport&) = default;
};

class ThoughtAiReporter {
  public:
    // True when `report` should go out: the sheet is open and it differs from the last one.
    bool take(const ThoughtAiReport& report, bool open);

  private:
    std::optional<ThoughtAiReport> last_;
};

// The glow's accessible label: none while the sheet is open.
std::optional<std::string> thoughtAiGlowLabel(bool open, bool working, bool unread);
inline constexpr const char* kThoughtAiBarrierLabel = "Back to thought";

// The edge glow's animations: the working loop (5.4 s), the working and resting strengths and
// the settle of a newly arrived answer. Time comes from the caller.
class AiEdgeGlowMotion {
  public:
    AiEdgeGlowMotion();
    // The inputs as they are now; the first call jumps to them without animating.
    void update(bool working, bool hasNewAnswer, bool reducedMotion);
    // True while a frame still changes.
    bool tick(double seconds);
    bool animating() const;

    double loop() const { return loop_.value(); }
    double working() const { return working_.value(); }
    double resting() const { return resting_.value(); }
    double arrival() const { return arrival_.value(); }

  private:
    design::AnimationController loop_{5.4};
    design::AnimationController working_{0.42};
    design::AnimationController resting_{0.26};
    design::AnimationController arrival_{0.76, 1.0};
    bool synced_ = false;
    bool wasWorking_ = false;
    bool hadNewAnswer_ = false;
};

}  // namespace kestrova::thought_editor
