// The ring over the top of the note list while it is pulled down past its top: it fills with the
// pull, pops when armed, and holds a search icon in the spectrum's colours. It takes no input.
#pragma once

#include <gtkmm/drawingarea.h>

namespace kestrova::home {

class PullToSearchIndicator : public Gtk::DrawingArea {
  public:
    static constexpr const char* kName = "pull-to-search";
    PullToSearchIndicator();
    void setPull(double pull);
    double pull() const { return pull_; }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    double pull_ = 0;
};

}  // namespace kestrova::home
