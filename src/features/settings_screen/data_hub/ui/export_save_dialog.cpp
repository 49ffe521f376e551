/*
 * Shows the native save dialog and turns its response signal into a value that can be awaited. The
 * handler completes the answer with a path or with none, and the coroutine waits on that answer's
 * future.
 */
#include "features/settings_screen/data_hub/ui/export_save_dialog.h"

#include <glibmm/miscutils.h>
#include <gtkmm/filechoosernative.h>

#include <memory>

#include "core/async/completer.h"

namespace kestrova::settings_data {

Task<std::optional<std::string>> askExportDestination(Gtk::Window* parent,
                                                      std::string suggestedName) {
    auto chooser = Gtk::FileChooserNative::create("Export Notes", Gtk::FILE_CHOOSER_ACTION_SAVE,
                                                  "_Save", "_Cancel");
    if (parent != nullptr) {
        chooser->set_transient_for(*parent);
    }
    chooser->set_modal(true);
    // The dialog asks about replacing a file, so the returned path may already exist.
    chooser->set_do_overwrite_confirmation(true);
    chooser->set_current_name(suggestedName);
    const std::string documents = Glib::get_user_special_dir(Glib::USER_DIRECTORY_DOCUMENTS);
    chooser->set_current_folder(documents.empty() ? Glib::get_home_dir() : documents);
    auto filter = Gtk::FileFilter::create();
    filter->set_name("ZIP archives");
    filter->add_pattern("*.zip");
    chooser->add_filter(filter);
    Completer<std::optional<std::string>> answer;
    // The dialog keeps itself alive until it answers, then lets go (no reference cycle).
    auto keep = std::make_shared<Glib::RefPtr<Gtk::FileChooserNative>>(chooser);
    chooser->signal_response().connect([keep, answer](int response) mutable {
        // This local reference keeps the dialog alive through the handler after keep is emptied. A
        // second response finds keep empty and returns, so the answer is completed once.
        const auto dialog = *keep;
        if (!dialog) {
            return;
        }
        keep->reset();
        std::optional<std::string> path;
        if (response == Gtk::RESPONSE_ACCEPT) {
            path = dialog->get_filename();
        }
        answer.complete(std::move(path));
    });
    chooser->show();
    // From here on only keep, held by the handler, owns the dialog on this side.
    chooser.reset();
    co_return co_await answer.future();
}

}  // namespace kestrova::settings_data
