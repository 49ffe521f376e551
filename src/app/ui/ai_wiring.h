// The AI pieces of the app container: the cloud runtime (app/cloud_ai_wiring.h), the chat
// controllers' reply engine (app/ai_reply_engine_wiring.h), the assistant's stores over the
// app's vault, device id and preferences, the model folders chore of the root, and the palette's
// AI commands (the local AI setup wizard, skills and memory).
#pragma once

#include <gtkmm/widget.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/state/provider_container.h"
#include "features/search/sheets/logic/app_commands.h"

namespace kestrova::app {

// `assets` is the bundle's assets folder (the built-in skills); empty: the default.
std::vector<ProviderOverride> aiContainerOverrides(const std::filesystem::path& assets);

// Finds the application-support folder that holds "llama_models" and "embeddings"; the
// platform's per-folder storage hook does nothing on Linux. Throws when there is none.
void prepareModelFolders();

// Opens the skills and memory view over `anchor` (a dialog on wide windows, else a page).
void showSkillsAndMemoryOver(ProviderContainer& container, Gtk::Widget& anchor);

// The chat the palette's "Set up local AI" acts on: the chat shown in a panel now, when there is
// one. The chat wiring fills it; without a shown chat the wizard works for new chats.
struct OpenChatTarget {
    std::function<std::optional<std::string>()> currentModelId;  // none: no chat is shown
    std::function<void(const std::string& modelId)> chooseModel;
    // The shown chat's settings (or the defaults when no chat is shown).
    std::function<void()> openChatSettings;
};
extern const Provider<std::shared_ptr<OpenChatTarget>> openChatTargetProvider;

// Fills the palette's AI ports; `anchor` is the widget the dialogs open over.
void addAiCommands(search::AppCommandPorts& ports, ProviderContainer& container,
                   Gtk::Widget& anchor);

}  // namespace kestrova::app
