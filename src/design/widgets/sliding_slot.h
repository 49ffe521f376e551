// A revealer whose collapsed child costs nothing. GtkRevealer measures its child even while
// collapsed, on every size request, and when it is realized before its first allocation (always,
// for a slot shown with its window) it measures the child's height at width 0, which lays out
// every wrapping label a word per line: the home composer's five collapsed cards took about 30 ms
// of the first frame. Here the child is hidden while the slot is collapsed and shown the moment
// it starts to reveal, so the slide still plays. A hidden widget asks for no width either: a
// child whose width must hold its place while collapsed gives that width to the slot
// (set_size_request), or revealing it widens what holds the slot.
#pragma once

#include <gtkmm/revealer.h>

#include <functional>
#include <memory>

namespace kestrova::design {

class SlidingSlot : public Gtk::Revealer {
  public:
    SlidingSlot();
    // The width the slot holds for a child not made or not shown yet: at least `minimum`, and
    // `natural` where there is room.
    void holdWidth(int minimum, int natural);

  protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void on_add(Gtk::Widget* child) override;
    // The window's show_all still shows the child's widgets (the child itself stays hidden while
    // collapsed); what they show or hide later stays theirs.
    void show_all_vfunc() override;

  private:
    void followReveal();
    int heldMinimum_ = 0;
    int heldNatural_ = 0;
};

// A slot's child made the first time it is needed: for cards that show now and then, whose
// widgets would otherwise all be built (and styled) with the window. Made after the window was
// shown, the card's widgets are shown as the window's show_all would have shown them; `ready`
// then brings it up to date (what it hides stays hidden).
template <typename Child>
class SlotChild {
  public:
    using Make = std::function<std::unique_ptr<Child>()>;
    using Ready = std::function<void(Child&)>;
    SlotChild(Gtk::Revealer& slot, Make make, Ready ready = {})
        : slot_(slot), make_(std::move(make)), ready_(std::move(ready)) {}
    SlotChild(const SlotChild&) = delete;
    SlotChild& operator=(const SlotChild&) = delete;

    Child& get() {
        if (!child_) {
            child_ = make_();
            child_->show_all();
            slot_.add(*child_);
            if (ready_)
                ready_(*child_);
        }
        return *child_;
    }
    // Null until first needed.
    Child* made() const { return child_.get(); }

  private:
    Gtk::Revealer& slot_;
    Make make_;
    Ready ready_;
    std::unique_ptr<Child> child_;
};

}  // namespace kestrova::design
