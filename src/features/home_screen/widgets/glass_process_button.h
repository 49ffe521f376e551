// The glass process button over the home list while two or more notes are selected: a frosted
// tile with a turning arrow, a breathing glow and two flaring stars. Pressing it asks for the
// bulk processing pane. Under reduced motion the picture stands still.
#pragma once

#include <gtkmm/drawingarea.h>

#include <functional>

namespace kestrova::home {

class GlassProcessButton : public Gtk::DrawingArea {
  public:
    static constexpr const char* kName = "glass-process-button";
    explicit GlassProcessButton(std::function<void()> pressed);
    ~GlassProcessButton() override;

    // Shows the button for `count` selected notes (hidden below two).
    void setCount(std::size_t count);
    std::size_t count() const { return count_; }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    double cycleValue() const;
    void updateTicking();

    std::function<void()> pressed_;
    std::size_t count_ = 0;
    bool hovered_ = false;
    guint tick_ = 0;
    gint64 start_ = 0;
};

}  // namespace kestrova::home
