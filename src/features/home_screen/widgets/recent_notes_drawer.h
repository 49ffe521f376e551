// The recent notes drawer of the desktop layout: a panel sliding in from the left over the home
// screen with the notes opened last, newest first; choosing one closes the drawer, then opens the
// note. A click beside the panel or Escape closes it. While closed it is not shown at all, so it
// never takes a click meant for the screen below.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>
#include <gtkmm/scrolledwindow.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/state/async_value.h"
#include "core/state/provider_container.h"
#include "notes/providers/thought_labels.h"

namespace kestrova::home {

// One recent note: a tile with the note's glyph and its title on one line.
class RecentNoteRow : public Gtk::EventBox {
  public:
    RecentNoteRow(const notes::RecentThought& note, std::function<void()> tapped);
    const std::string& title() const { return title_; }

  private:
    std::string title_;
};

class RecentNotesDrawer : public Gtk::Box {
  public:
    static constexpr const char* kName = "recent-notes-drawer";
    RecentNotesDrawer(ProviderContainer& container, std::function<void(std::int64_t)> open);
    ~RecentNotesDrawer() override;

    void open(int windowWidth);
    void close();
    bool isOpen() const { return open_; }
    // Chooses a listed note as a click would; false when it is not listed.
    bool choose(std::int64_t thoughtId);
    std::vector<std::int64_t> listedIds() const;
    // The message shown instead of the list ("" while the list or nothing shows).
    std::string message() const;

  private:
    void showNotes(const AsyncValue<std::vector<notes::RecentThought>>& value);
    void clearBody();

    ProviderContainer& container_;
    std::function<void(std::int64_t)> openNote_;
    bool open_ = false;
    std::optional<ProviderSubscription> subscription_;
    Gtk::Revealer revealer_;
    Gtk::Box panel_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Label title_;
    Gtk::ScrolledWindow scroller_;
    Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 6};
    Gtk::Box messageBox_{Gtk::ORIENTATION_VERTICAL, 12};
    Gtk::Label message_;
    Gtk::EventBox scrim_;
    std::vector<std::unique_ptr<RecentNoteRow>> rows_;
    std::vector<std::unique_ptr<RecentNoteRow>> retired_;
    std::vector<std::int64_t> ids_;
    sigc::connection hideLater_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova::home
