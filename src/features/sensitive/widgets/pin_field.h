// PinField: six round dots over a transparent entry that takes the keyboard (PIN input purpose,
// hidden text with "•", digits only, at most six). The sixth digit completes the PIN at once, so
// a pasted text with six digits among other characters submits without a button.
#pragma once

#include <gtkmm/drawingarea.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <string>

namespace kestrova::sensitive {

class PinField : public Gtk::EventBox {
  public:
    inline static const std::string kLabel = "PIN, six digits";

    explicit PinField(std::function<void(const std::string&)> onCompleted);
    ~PinField() override;

    void setEnabled(bool enabled);
    bool enabled() const { return enabled_; }
    // Empties the input; with `shake` plays the 420 ms shake. Focuses it again when enabled.
    void clear(bool shake);
    Gtk::Entry& input() { return entry_; }
    int digits() const { return static_cast<int>(entry_.get_text().size()); }
    bool shaking() const { return shakeStart_ != 0; }

  protected:
    bool on_button_press_event(GdkEventButton* event) override;

  private:
    void onInsert(const Glib::ustring& text, int* position);
    void onChanged();
    bool drawDots(const Cairo::RefPtr<Cairo::Context>& cr);
    bool onShakeTick(const Glib::RefPtr<Gdk::FrameClock>& clock);

    std::function<void(const std::string&)> onCompleted_;
    Gtk::Overlay overlay_;
    Gtk::DrawingArea dots_;
    Gtk::Entry entry_;
    bool enabled_ = true;
    bool filtering_ = false;
    gint64 shakeStart_ = 0;
    guint shakeTick_ = 0;
    sigc::connection insertConnection_;
};

}  // namespace kestrova::sensitive
