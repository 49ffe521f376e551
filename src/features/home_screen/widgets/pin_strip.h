// The pin line: a strip lying over the top of the note list area that shows only while a note is
// dragged and pins the notes dropped on it. It never moves the rows: the list keeps its place
// under it.
//
// It has no window of its own and its overlay passes the pointer through it, so clicks reach the
// rows beneath while it fades out after a drag: a window of its own, even under a pass-through
// overlay, would take every click over the list's top. A drag finds its target by the widgets'
// places, not by windows, so the line still takes the drop. Hidden once it has left.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "design/widgets/drawn_view.h"
#include "features/home_screen/logic/pin_line.h"

namespace kestrova::home {

class PinStrip : public design::DrawnView {
  public:
    static constexpr const char* kName = "home-pin-strip";
    // Its accessible id, what tools that walk the accessibility tree find it by.
    static constexpr const char* kAccessibleId = "thought-pin-drop-line";
    static constexpr const char* kLabel = "Drop here to pin";

    explicit PinStrip(std::function<void(std::vector<std::int64_t>)> dropped);
    ~PinStrip() override;

    // A note drag started or ended: the line comes in and takes drops, or leaves and takes none.
    void setDragging(bool dragging);
    bool dragging() const { return dragging_; }
    // An accepted note is over the line.
    bool hovered() const { return hovered_; }

    // The motion now, by the motion clock: 0 hidden .. 1 in place; the hover's share. The fade
    // is the widget's opacity.
    double slide() const;
    double hoverShare() const;

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;

  private:
    static double nowMs();
    void setHovered(bool hovered);
    void follow();
    bool applyFrame();

    std::function<void(std::vector<std::int64_t>)> dropped_;
    PinLineMotion motion_;
    bool dragging_ = false;
    bool hovered_ = false;
    guint tick_ = 0;
};

}  // namespace kestrova::home
