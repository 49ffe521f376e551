/*
 * Asks the user, in a modal dialog, whether to clear local data, export the notes first or do
 * neither. The coroutine builds the dialog, suspends until a response arrives, hides the dialog
 * and maps the response id to a choice. A shared pointer in the coroutine's frame keeps the dialog
 * alive across the wait.
 */
#include "features/settings_screen/data_hub/ui/clear_local_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>

#include <memory>
#include <string>

#include "design/widgets/dialog_response.h"

namespace kestrova::settings_data {
namespace {

// Positive ids can't collide with GTK's built-in responses, such as RESPONSE_CANCEL, which are
// negative.
constexpr int kExportResponse = 1;
constexpr int kClearResponse = 2;

Gtk::Label& addText(Gtk::Box& box, const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_max_width_chars(60);
    box.pack_start(*label, Gtk::PACK_SHRINK);
    return *label;
}

}  // namespace

Task<std::optional<ClearLocalDataChoice>> askClearLocalDataChoice(Gtk::Window* parent,
                                                                  ClearLocalDataSummary summary) {
    auto dialog = std::make_shared<Gtk::Dialog>("Clear local data?", true);
    dialog->set_name("clear-local-data-dialog");
    if (parent != nullptr) {
        dialog->set_transient_for(*parent);
    }
    dialog->set_resizable(false);
    Gtk::Box* content = dialog->get_content_area();
    content->set_border_width(20);
    content->set_spacing(10);
    addText(*content, clearLocalDataConfirmation(summary));
    if (const auto warning = clearLocalDataUnsyncedWarning(summary)) {
        // The string is parsed as markup, so an ampersand in the warning must be escaped before
        // the bold tags go round it.
        addText(*content, "").set_markup("<b>" + Glib::Markup::escape_text(*warning) + "</b>");
    }
    dialog->add_button("Cancel", Gtk::RESPONSE_CANCEL);
    dialog->add_button(kExportNotesFirst, kExportResponse);
    dialog->add_button("Clear Local Data", kClearResponse)
        ->get_style_context()
        ->add_class("destructive-action");
    dialog->set_default_response(Gtk::RESPONSE_CANCEL);
    dialog->show_all_children();
    const int response = co_await design::dialogResponse(dialog.get());
    dialog->hide();
    if (response == kExportResponse) {
        co_return ClearLocalDataChoice::exportFirst;
    }
    if (response == kClearResponse) {
        co_return ClearLocalDataChoice::clear;
    }
    // Cancel, closing the window and any other id all count as no choice.
    co_return std::nullopt;
}

}  // namespace kestrova::settings_data
