// The on-device model views as the app shows them over its container: the header's download
// glyph and the downloads dialog it opens, the delete confirmation with its toast, and the setup
// wizard in a dialog of its own (the chat panel that would host it is not built here).
#pragma once

#include <gtkmm/widget.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/state/provider_container.h"

namespace kestrova::ai {

// A short result for the user (the shell's snackbar); `error` marks a failure.
using LocalModelNotice = std::function<void(const std::string& message, bool error)>;

// The ring with the percent; hidden while nothing downloads; a press opens the downloads dialog.
std::unique_ptr<Gtk::Widget> makeLocalModelDownloadGlyph(ProviderContainer& container,
                                                         bool compact = false);
void showLocalModelDownloads(Gtk::Widget& from, ProviderContainer& container);

// "Delete <name>?"; Delete removes the files and tells the outcome through `notify`.
void confirmDeleteLocalModel(Gtk::Widget& from, ProviderContainer& container, std::string modelId,
                             LocalModelNotice notify);

// Who the wizard works for: where the chosen model is kept.
struct LocalAiWizardHost {
    std::function<std::string()> currentModelId;
    std::function<void(const std::string&)> chooseModel;
    std::function<void()> openChatSettings;  // none: the buttons that open them are left out
    LocalModelNotice notify;
};

// The wizard in a modal dialog over `from`'s window; returns the dialog's content (for tests).
Gtk::Widget* showLocalAiSetupWizard(Gtk::Widget& from, ProviderContainer& container,
                                    LocalAiWizardHost host);

}  // namespace kestrova::ai
