// PaletteHost wraps the routed app content: it binds Ctrl+P and Ctrl+K (command palette), Ctrl+O
// (quick open) and Ctrl+Shift+F (search sheet) on its window, and shows one palette-style sheet
// at a time over a dimmed background: floating near the top, or filling the window when the
// caller asks for it on a small window.
#pragma once

#include <gtkmm/eventbox.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <memory>

#include <sigc++/connection.h>

namespace kestrova::search {

class PaletteHost : public Gtk::Overlay {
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
    // shown, while another sheet is open. `closed` runs once the sheet is gone.
    bool showSheet(const std::function<std::unique_ptr<Gtk::Widget>(bool fullScreen)>& build,
                   bool fullScreenOnMobile, std::function<void()> closed = {});
    // Closes the open sheet (after the current event: the sheet may be the caller).
    void closeSheet();
    bool sheetOpen() const { return sheet_ != nullptr; }
    Gtk::Widget* sheet() { return sheet_.get(); }

    // The window-level shortcut handler (also reachable for tests).
    bool handleKey(GdkEventKey* event);

  private:
    void attachToWindow();
    void finishClose();
    // What had the keyboard when the sheet opened (null once it is gone).
    void keepReturnFocus(GtkWidget* widget);
    void giveFocusBack();

    Actions actions_;
    Gtk::EventBox scrim_;
    std::unique_ptr<Gtk::Widget> sheet_;
    std::function<void()> closed_;
    sigc::connection key_;
    sigc::connection hierarchy_;
    sigc::connection pendingClose_;
    GtkWidget* returnFocus_ = nullptr;  // a weak pointer
};

}  // namespace kestrova::search
