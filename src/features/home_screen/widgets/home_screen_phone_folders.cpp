// The phone's folders page slides over the list from the left: the header's "Folders" button
// and a drag from the left edge open it, choosing a folder (or Escape, or a drag on the page)
// slides it away.
#include <glibmm/main.h>
#include <gtkmm/window.h>

#include "features/home_screen/widgets/home_screen.h"

namespace kestrova::home {

void HomeScreen::buildPhoneFoldersSlide() {
    PhoneFoldersSlide::Ports ports;
    ports.page = &phoneFolders_;
    ports.list = &content_;
    ports.showPage = [this](bool page) { applyPhonePage(page ? "folders" : "list"); };
    foldersSlide_ = std::make_unique<PhoneFoldersSlide>(std::move(ports));
    root_.add_overlay(*foldersSlide_);
    root_.add_overlay(foldersSlide_->edge());
    // The edge strip starts below the header.
    listHeader_.signal_size_allocate().connect([this](Gtk::Allocation&) {
        Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(alive_)] {
            if (alive.expired() || !foldersSlide_) {
                return;
            }
            int x = 0;
            int y = 0;
            if (listHeader_.translate_coordinates(root_, 0, 0, x, y)) {
                const int top = std::max(0, y + listHeader_.get_allocated_height());
                if (foldersSlide_->edge().get_margin_top() != top) {
                    foldersSlide_->edge().set_margin_top(top);
                }
                if (aiEdge_.get_margin_top() != top) {
                    aiEdge_.set_margin_top(top);  // the AI drawer's strip, on the other side
                }
            }
        });
    });
}

void HomeScreen::openPhoneFolders() {
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
        window->unset_focus();
    }
    // Each opening starts from the way to the selection.
    phoneFolders_.forgetExpanded();
    foldersSlide_->open();
}

void HomeScreen::closePhoneFolders() {
    foldersSlide_->close();
}

}  // namespace kestrova::home
