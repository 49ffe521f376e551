// RecapSheetBarrier: the card sheet presented inside its window, over a barrier of black at
// 32 % that dims the page beneath. A separate toplevel cannot dim the window it belongs to, so
// the sheet lies in the window's outermost overlay instead: at the bottom centre as a dialog
// from a shorter side of 600 px on, else across the width as a bottom sheet. A tap on the
// barrier or Escape closes it; the keyboard stays inside while it is open.
#pragma once

#include <gtkmm/eventbox.h>
#include <gtkmm/overlay.h>

#include <functional>

#include "core/async/completer.h"
#include "features/recaps/models/recap_chart_geometry.h"
#include "features/recaps/widgets/recap_card_sheet.h"

namespace kestrova::recaps::ui {

inline constexpr double kRecapBarrierOpacity = 0.32;
// The frost behind the card's glass surface, in place of a backdrop blur.
inline constexpr double kRecapFrostOpacity = 0.55;

class RecapSheetBarrier : public Gtk::EventBox {
  public:
    // Adds itself to `host` (below the host's own layers, such as the privacy cover).
    RecapSheetBarrier(Gtk::Overlay& host, ProviderContainer& container, RecapCardModel card,
                      RecapCardSheetOptions options);
    ~RecapSheetBarrier() override;

    RecapCardSheet& sheet() { return *sheet_; }
    const SheetFrame& frame() const { return frame_; }
    // Completes once the barrier has closed.
    Task<void> closed() const { return closed_.future(); }
    // Leaves the window on the next turn of the main loop (safe from the sheet's own handlers).
    void close();
    // The same once the app has gone to another screen: the keyboard goes back to what the screen
    // shown now gave it to while the card was there (a note opened from a finder).
    void closeWithOpener();

    // The window's outermost overlay holding `context`, or none.
    static Gtk::Overlay* hostFor(Gtk::Widget& context);

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_key_press_event(GdkEventKey* event) override;

  private:
    void fit(int width, int height);
    void keepFocusInside(Gtk::Widget* focus);
    void keepTakenFrom(GtkWidget* widget);

    Gtk::Overlay& host_;
    RecapCardSheet* sheet_ = nullptr;
    SheetFrame frame_;
    int fittedWidth_ = -1, fittedHeight_ = -1;
    bool closing_ = false;
    bool handBack_ = false;
    // The last widget of the page the keyboard was taken back from (a weak pointer).
    GtkWidget* takenFrom_ = nullptr;
    Completer<void> closed_;
    sigc::connection hostSize_, focusWatch_, refit_;
};

}  // namespace kestrova::recaps::ui
