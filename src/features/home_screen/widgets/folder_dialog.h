// The "New folder" dialog: a name, one of five fresh colours or a custom one, created inside an
// optional parent. The dialog only gathers the answer; the home screen writes it. An existing
// folder is edited in the folder details (river_details_dialog.h).
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "design/color.h"

namespace kestrova::home {

struct FolderDialogAnswer {
    std::string name;  // trimmed, never empty
    design::Argb color = 0;
};

class FolderDialog : public Gtk::Dialog {
  public:
    enum class Mode { create };

    // `parentName`: shown as "Inside <name>" when creating inside a folder. `placement` says
    // where the folder goes when that is not inside a folder but one is open (the top level).
    FolderDialog(Gtk::Window* parent, Mode mode, std::optional<std::string> parentName,
                 std::string name, std::optional<design::Argb> color, std::uint64_t paletteSeed,
                 std::optional<std::string> placement = std::nullopt);

    // Called with the answer when "Create" is pressed with a usable name; the dialog then waits
    // (buttons disabled) until `finish` is called.
    std::function<void(FolderDialogAnswer)> onSubmit;

    // Ends a submit: closes the dialog, or on failure re-enables it with its input kept.
    void finish(bool closed);

    Gtk::Entry& nameEntry() { return name_; }
    // The line under the title that says where the folder goes; empty when none shows.
    std::string placementText() const { return subtitle_.get_parent() ? subtitle_.get_text() : ""; }
    design::Argb selectedColor() const { return color_; }
    void selectColor(design::Argb color, bool custom);
    void submit();

  private:
    void buildSwatches();

    Mode mode_;
    std::array<design::Argb, 5> palette_{};
    design::Argb color_ = 0;
    bool custom_ = false;
    bool saving_ = false;
    bool done_ = false;
    Gtk::Label subtitle_;
    Gtk::Label pick_{"Pick a color"};
    Gtk::Box swatches_{Gtk::ORIENTATION_HORIZONTAL, 10};
    std::vector<std::unique_ptr<Gtk::Widget>> swatchViews_;
    Gtk::Label nameLabel_{"Folder name"};
    Gtk::Entry name_;
    Gtk::Button* submit_ = nullptr;
    Gtk::Button* cancel_ = nullptr;
};

}  // namespace kestrova::home
