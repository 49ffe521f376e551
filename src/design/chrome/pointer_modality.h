// Whether the last pointer that went down or hovered was a finger or stylus (touch) or a mouse
// or trackpad. One holder for the process; the density host listens to it.
#pragma once

#include <functional>
#include <vector>

namespace kestrova::design {

enum class PointerEventKind { down, hover, move, up, scroll, other };
enum class PointerDeviceKind { touch, stylus, invertedStylus, mouse, trackpad, unknown };

class PointerModality {
  public:
    using Listener = std::function<void(bool isTouch)>;

    static PointerModality& instance();

    bool isTouch() const noexcept { return isTouch_; }
    // Returns an id for removeListener.
    int addListener(Listener listener);
    void removeListener(int id);

    // Fed with every pointer event; only down and hover decide, and only a known device kind.
    void handleEvent(PointerEventKind kind, PointerDeviceKind device);

  private:
    bool isTouch_ = false;
    int nextId_ = 1;
    std::vector<std::pair<int, Listener>> listeners_;
};

}  // namespace kestrova::design
