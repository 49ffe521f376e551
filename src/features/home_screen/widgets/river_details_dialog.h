// The folder details dialog: the folder's note counts, its name and colour, the switches that pin
// it, mark it sensitive and make it the landing folder, its archived notes, and deleting it. Every
// choice but "See Archived Thoughts" and "Delete River" waits for "Save". The dialog gathers the
// answer; the home screen writes it.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/entry.h>
#include <gtkmm/headerbar.h>
#include <gtkmm/label.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/switch.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "core/state/provider_container.h"
#include "db/gen/rivers.h"
#include "features/home_screen/logic/river_details_form.h"

namespace kestrova::home {

struct RiverDetailsPorts {
    // "Save" with a plan; the host calls `finish` when done.
    std::function<void(RiverDetailsSave)> save;
    // "Delete" in the confirmation; the host calls `finish` when done.
    std::function<void()> deleteRiver;
    // "See Archived Thoughts": the dialog closes first.
    std::function<void()> seeArchived;
};

class RiverDetailsDialog : public Gtk::Dialog {
  public:
    static constexpr const char* kName = "folder-details-dialog";
    RiverDetailsDialog(Gtk::Window* parent, ProviderContainer& container, const db::River& folder,
                       design::Argb color, RiverDetailsPorts ports);
    ~RiverDetailsDialog() override;

    Gtk::Entry& nameEntry() { return name_; }
    // Shown as a page of its own (windows under 700 wide): over the whole window, with a back
    // arrow instead of the close button.
    bool fullScreen() const { return fullScreen_; }
    Gtk::Button& backButton() { return back_; }
    design::Argb selectedColor() const { return color_; }
    void selectColor(design::Argb color);
    // Replaces the swatch by the colour picker for the rest of the dialog.
    void openPicker();
    bool pickerOpen() const { return picker_ != nullptr; }
    Gtk::Switch& pinSwitch() { return switches_[0]; }
    Gtk::Switch& sensitiveSwitch() { return switches_[1]; }
    Gtk::Switch& landingSwitch() { return switches_[2]; }
    std::string sensitiveSubtitle() const { return subtitles_[1].get_text(); }
    Gtk::Button& archivedButton() { return archivedButton_; }
    std::vector<std::string> statisticsLines() const;
    const RiverDetailsForm& form() const { return form_; }
    void submit();
    // Asks before deleting (the confirmation is its own window, "delete-river-dialog").
    void requestDelete();
    Gtk::MessageDialog* deleteConfirmation() { return confirm_.get(); }
    // Ends a save or delete: closes, or stays open with `problem` shown.
    void finish(bool closed, const std::string& problem = "");

  private:
    void listen();
    void refresh();
    Gtk::Box& switchRow(int index, const char* title, const char* subtitle);

    ProviderContainer& container_;
    RiverDetailsPorts ports_;
    RiverDetailsForm form_;
    design::Argb color_;
    bool busy_ = false;
    bool updating_ = false;
    std::optional<std::int64_t> active_;
    std::optional<std::int64_t> archived_;
    std::vector<ProviderSubscription> subscriptions_;
    std::optional<ProviderSubscription> scopeSubscription_;
    Gtk::HeaderBar header_;
    Gtk::Button back_;
    bool fullScreen_ = false;
    Gtk::ScrolledWindow scroller_;
    Gtk::Box body_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box card_{Gtk::ORIENTATION_VERTICAL, 6};
    Gtk::DrawingArea sparkle_;
    Gtk::Label activeLine_;
    Gtk::Label archivedLine_;
    Gtk::Label nameLabel_{"River Name"};
    Gtk::Entry name_;
    Gtk::Label colorLabel_;
    Gtk::Box colorBox_{Gtk::ORIENTATION_VERTICAL};
    Gtk::DrawingArea swatch_;
    // GTK's colour chooser in its editor form (gtkmm has no wrapper of it); owned by colorBox_.
    Gtk::Widget* picker_ = nullptr;
    void onPickerChanged();
    std::array<Gtk::Box, 3> rows_;
    std::array<Gtk::Label, 3> titles_;
    std::array<Gtk::Label, 3> subtitles_;
    std::array<Gtk::Switch, 3> switches_;
    Gtk::Button archivedButton_;
    Gtk::Label problem_;
    Gtk::Button* delete_ = nullptr;
    Gtk::Button* cancel_ = nullptr;
    Gtk::Button* save_ = nullptr;
    std::unique_ptr<Gtk::MessageDialog> confirm_;
};

}  // namespace kestrova::home
