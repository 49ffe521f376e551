// The gtkmm views of the on-device models: the header's download indicator, the downloads
// details panel, the delete confirmation and the setup wizard card. Each draws a value computed
// by the headless logic and reports presses through callbacks; none holds a rule of its own.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "features/ai/runtime/services/local_ai_setup_wizard_logic.h"
#include "features/ai/runtime/services/model_status_texts.h"

namespace kestrova::ai {

// The left-aligned, wrapping heading and text labels these views share.
Gtk::Label* modelBoldLabel(const std::string& text);
Gtk::Label* modelTextLabel(const std::string& text);

// A progress ring with the first download's percent and "+n" for the others; hidden when
// nothing downloads.
class LocalModelDownloadIndicator : public Gtk::Button {
  public:
    explicit LocalModelDownloadIndicator(bool compact = false);
    void update(const std::vector<LocalModelDownloadState>& active);

  private:
    bool drawRing(const Cairo::RefPtr<Cairo::Context>& cr);

    Gtk::Box box_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::DrawingArea ring_;
    Gtk::Label label_;
    DownloadIndicatorView view_;
    double spin_ = 0;
};

// The body of the "Downloading on-device AI" dialog: one row per active download and the note.
class LocalModelDownloadDetails : public Gtk::Box {
  public:
    LocalModelDownloadDetails();
    void update(const std::vector<LocalModelDownloadState>& active);
    // "Got it".
    void setOnDone(std::function<void()> done) { onDone_ = std::move(done); }
    // A row's "Cancel", with its model id.
    void setOnCancel(std::function<void(const std::string&)> cancel) {
        onCancel_ = std::move(cancel);
    }

  private:
    std::function<void()> onDone_;
    std::function<void(const std::string&)> onCancel_;
    Gtk::Box rows_{Gtk::ORIENTATION_VERTICAL, 12};
};

// "Delete <name>?" with "Keep" and "Delete"; `onAnswer(true)` for Delete.
class DeleteModelConfirmation : public Gtk::Box {
  public:
    DeleteModelConfirmation(const std::string& modelId, std::function<void(bool)> onAnswer);
};

// The setup card: title, step dots, body texts and the actions the screen names. An action
// without a callback is left out (the app has no chat settings to open, say).
class LocalAiSetupWizardCard : public Gtk::Box {
  public:
    struct Actions {
        std::function<void()> chooseLocal;
        std::function<void(const std::string&)> chooseModel;
        std::function<void()> download;
        std::function<void()> back;
        std::function<void()> chooseCloud;
        std::function<void()> openChatSettings;
        std::function<void(const std::string&)> deleteModel;
        // Stops the running download of the shown model.
        std::function<void()> cancelDownload;
    };
    explicit LocalAiSetupWizardCard(Actions actions);
    void show(const SetupWizardScreen& screen);

  private:
    void addIntro(const SetupWizardScreen& screen);
    void addModelView(const SetupWizardScreen& screen);
    void addDownloadView(const SetupWizardScreen& screen);
    void addReadyView(const SetupWizardScreen& screen);
    Gtk::Button* addButton(const std::string& label, const std::function<void()>& action,
                           bool filled);

    Actions actions_;
    Gtk::RadioButton noSelection_;  // never shown: active when no card is selected
};

}  // namespace kestrova::ai
