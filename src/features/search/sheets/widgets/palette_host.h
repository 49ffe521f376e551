// PaletteHost wraps the routed app content: it binds Ctrl+P and Ctrl+K (command palette), Ctrl+O
// (quick open) and Ctrl+Shift+F (search sheet) on its window, and shows one palette-style sheet
// at a time over a dimmed background: floating near the top, or filling the window when the
// caller asks for it on a small window. A key in the sheet relays it out: its layers keep their
// windows (design::LayerOverlay), so the dimmed window around it is not drawn again. A window
// that lays pages over the content (above this host) places sheetLayer() above them: the sheets
// then show there, over every page.
#pragma once

#include <gtkmm/eventbox.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <sigc++/connection.h>

#include "design/widgets/layer_overlay.h"

namespace kestrova::search {

class PaletteHost : public design::LayerOverlay {
  public:
    struct Actions {
        std::function<void()> openCommandPalette{};
        std::function<void()> openQuickOpen{};
        std::function<void()> openSearch{};
    };

    explicit PaletteHost(Gtk::Widget& child);
    ~PaletteHost() override;

    void setActions(Actions actions) { actions_ = std::move(actions); }

    // Builds the sheet (told whether it fills the window) and shows it; false, and nothing
    // shown, while another sheet is open. A sheet that is closing is not open: the next one
    // shows at once. `closed` runs once the sheet is gone.
    bool showSheet(const std::function<std::unique_ptr<Gtk::Widget>(bool fullScreen)>& build,
                   bool fullScreenOnMobile, std::function<void()> closed = {});
    // Closes the open sheet: it goes from the screen and is no longer open now, and is destroyed
    // (its `closed` run) after the current event, since the sheet may be the caller.
    void closeSheet();
    // A close for the sheet being built (to be asked for in showSheet's `build`): it closes that
    // sheet only, not one shown after it went (a hidden sheet's late answer closed the next).
    std::function<void()> closer();
    bool sheetOpen() const { return sheet_ != nullptr; }
    Gtk::Widget* sheet() { return sheet_.get(); }

    // The sheets' own layer, for the window to place above the pages it lays over the content.
    // Once it has a parent the sheets and their dim show in it, and it shows only while a sheet
    // is open (it takes the pointer then); without one they show over this host's content.
    Gtk::Widget& sheetLayer() { return sheetLayer_; }

    // The window-level shortcut handler (also reachable for tests).
    bool handleKey(GdkEventKey* event);

  private:
    void attachToWindow();
    void finishClose();
    // What had the keyboard when the sheet opened (null once it is gone).
    void keepReturnFocus(GtkWidget* widget);
    void giveFocusBack();
    Gtk::Overlay& sheetsOver();

    struct Closing {
        std::unique_ptr<Gtk::Widget> sheet;
        std::function<void()> closed;
    };

    Actions actions_;
    // Before the sheets: they leave it in this host's destructor. The layer has a window of its
    // own: a container draws its children in the stacking of their windows, each read among its
    // own siblings, so a layer without one (read among all the window's) was drawn before a page
    // with one, whatever their order.
    Gtk::EventBox sheetLayer_;
    design::LayerOverlay sheets_;
    Gtk::EventBox scrim_;
    std::unique_ptr<Gtk::Widget> sheet_;
    std::function<void()> closed_;
    // Which showing the open sheet is (0: none open).
    std::uint64_t openId_ = 0;
    std::uint64_t lastId_ = 0;
    // Closed and hidden, destroyed at the next idle.
    std::vector<Closing> closing_;
    sigc::connection key_;
    sigc::connection hierarchy_;
    sigc::connection pendingClose_;
    GtkWidget* returnFocus_ = nullptr;  // a weak pointer
};

}  // namespace kestrova::search
