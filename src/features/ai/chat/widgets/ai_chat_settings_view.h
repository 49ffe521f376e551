// The editor of one conversation's chat settings, or of the defaults new chats start from: the
// model (with its download and delete), which notes the assistant may search, the thinking level,
// the name and instructions, the own Ollama server's address, and the skills and memory view.
// It stores nothing: Save hands the edited settings back, Close and Back hand back nothing.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/switch.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "features/ai/chat/services/ai_chat_composer_state.h"
#include "features/ai/chat/services/ai_chat_settings_draft.h"
#include "features/ai/harness/ui/ai_adaptive_frame.h"

namespace kestrova::ai {

struct AiChatSettingsViewInputs {
    AiChatModelSettings settings{};
    bool forDefaults = false;
    bool chatIsSensitive = false;
    bool asPage = false;
};

// What the view watches and calls; the panel binds them to the runtime and cloud providers.
struct AiChatSettingsViewSources {
    // Empty while loading or after a failure.
    std::function<std::vector<LocalModelCompatibilityDecision>()> decisions;
    std::function<bool()> cloudAvailable;
    std::function<bool()> catalogueEmpty;
    std::function<AiPricing()> pricing;
    std::function<LocalModelDownloadState(const std::string& modelId)> downloadState;
    std::function<void(const std::string& modelId)> ensureDownload;
    std::function<void(const std::string& modelId)> cancelDownload;
    // Asks for confirmation and reports the outcome itself.
    std::function<void(const std::string& modelId)> deleteDownload;
    std::function<void()> showSkillsAndMemory;
    // The Ollama server the runtimes read; a blank address removes it.
    std::function<std::optional<std::string>()> ollamaAddress;
    std::function<void(const std::string& address)> setOllamaAddress;
    // The own server's models for the picker (none without an address), with the line naming
    // the server and why it lists nothing.
    std::function<AiServerModelsState(const std::string& chosenId)> serverModels;
    // The model that answers for an id, own server's models included (their ratings are
    // theirs, not the catalogue's); unset: the catalogue's model for the id.
    std::function<LocalChatModel(const std::string& modelId)> effectiveModel;
    // Calls `changed` whenever a watched value changes, for as long as the handle lives.
    std::function<std::shared_ptr<void>(std::function<void()> changed)> watch;
};

class AiChatSettingsView : public Gtk::Box {
  public:
    AiChatSettingsView(AiChatSettingsViewInputs inputs, AiChatSettingsViewSources sources,
                       std::function<void(std::optional<AiChatModelSettings>)> onDone);

    // Reads the watched values again (the panel calls it when one of them changes).
    void refresh();
    void save();
    void reset();
    void close();

    // For tests.
    const AiChatModelSettings& draft() const { return draft_; }
    std::string effectiveId() const;
    bool saveEnabled() const;
    std::string title() const;
    Gtk::Entry& nameField() { return name_; }
    Gtk::TextView& instructionsField() { return instructions_; }
    Gtk::Entry& ollamaField() { return ollama_; }
    Gtk::Switch& archivedSwitch() { return archived_; }
    Gtk::Switch& sensitiveSwitch() { return sensitive_; }
    bool showsReplies() const { return showsReplies_; }
    std::string modelLine() const { return modelLine_; }
    std::optional<std::string> downloadButtonLabel() const;
    void pickModel(const std::string& id);
    void pickThinking(AiThinkingLevel level);
    Gtk::Button& saveButton() { return save_; }
    // Stores the typed server address now (its own setting; the Model section then lists the
    // server's models).
    void applyServer();

  private:
    std::optional<std::string> storedServer() const;
    // A stored address, or a valid one typed.
    bool serverSet() const;
    bool addressChanged() const;
    // The effective model may be saved as the chat's model.
    bool modelSavable() const;
    void rebuild();
    void buildModelSection(Gtk::Box& into);
    void buildSearchSection(Gtk::Box& into);
    void buildRepliesSection(Gtk::Box& into);
    void buildAboutSection(Gtk::Box& into);
    void buildMemorySection(Gtk::Box& into);
    void updateActions();
    // What the layout below the Model section depends on.
    std::string layoutKey() const;
    LocalModelDownloadState download() const;

    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
    std::shared_ptr<void> watching_;
    AiChatSettingsViewInputs inputs_;
    AiChatSettingsViewSources sources_;
    std::function<void(std::optional<AiChatModelSettings>)> onDone_;
    AiChatModelSettings draft_;
    bool done_ = false;
    bool showsReplies_ = false;
    std::string modelLine_;
    // The model the circles showed last, so a new choice changes their colours from it.
    std::optional<std::string> circlesShowed_;
    std::optional<std::string> downloadLabel_;

    Gtk::Box topBar_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Label title_;
    Gtk::ScrolledWindow scroll_;
    Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 24};
    Gtk::Box bottomBar_{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::Label saveNote_;
    Gtk::Button save_{"Save"};
    Gtk::Button reset_{"Reset"};
    // Kept across rebuilds so typing is never lost to a refresh.
    Gtk::Entry name_;
    Gtk::TextView instructions_;
    Gtk::Entry ollama_;
    Gtk::Label ollamaError_;
    Gtk::Button useServer_;
    Gtk::Switch archived_;
    Gtk::Switch sensitive_;
    Gtk::Box sections_{Gtk::ORIENTATION_VERTICAL, 24};
    Gtk::Box modelHolder_{Gtk::ORIENTATION_VERTICAL, 0};
    std::string laidOut_;
};

// Shows the view over `window`: a dialog when its shortest side is at least 600, else a page
// through `pushPage` (or a window of the same size when there is none). `onDone` gets the saved
// settings, or none when the user closed the view.
void showAiChatSettings(Gtk::Window& window, AiChatSettingsViewInputs inputs,
                        AiChatSettingsViewSources sources,
                        std::function<void(std::optional<AiChatModelSettings>)> onDone,
                        AiPagePresenter pushPage = {});
// The same as a wait: the saved settings, or none when the user closed the view.
Task<std::optional<AiChatModelSettings>> askAiChatSettings(Gtk::Window& window,
                                                           AiChatSettingsViewInputs inputs,
                                                           AiChatSettingsViewSources sources,
                                                           AiPagePresenter pushPage = {});

}  // namespace kestrova::ai
