// A single-choice segmented control: linked toggle buttons, one selected, each with an optional
// icon and its own enabled state. Choosing a segment calls back with its index; setting the
// selection from a value does not.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/togglebutton.h>

#include <functional>
#include <string>
#include <vector>

namespace kestrova::settings {

class SegmentedChoice : public Gtk::Box {
  public:
    struct Segment {
        std::string label;
        std::string iconName{};
        bool enabled = true;
        bool locked = false;  // shows a lock icon
    };
    SegmentedChoice(std::vector<Segment> segments, int selected, std::function<void(int)> onChoose);

    int selected() const { return selected_; }
    void select(int index);
    Gtk::ToggleButton& segment(int index) { return *buttons_.at(static_cast<std::size_t>(index)); }
    int count() const { return static_cast<int>(buttons_.size()); }

  private:
    std::vector<Gtk::ToggleButton*> buttons_;
    std::function<void(int)> onChoose_;
    int selected_ = -1;
    bool updating_ = false;
};

}  // namespace kestrova::settings
