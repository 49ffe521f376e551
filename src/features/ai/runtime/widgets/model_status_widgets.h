// The gtkmm views of the on-device models: the header's download indicator, the downloads
// details panel, the delete confirmation and the setup wizard card. Each draws a value computed
// by the headless logic and reports presses through callbacks; none holds a rule of its own.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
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
    ~LocalAiSetupWizardCard() override;
    // Builds the screen's view; the same screen again changes nothing. The keyboard stays on the
    // card or button it was on, as far as the new view has it.
    void show(const SetupWizardScreen& screen);

  private:
    struct ModelCardButton {
        Gtk::RadioButton* button = nullptr;
        std::string modelId;
    };
    // Where the keyboard was inside the card before a rebuild: a model card or a button's label.
    struct FocusPlace {
        std::optional<std::string> modelId;
        std::optional<std::string> label;
    };

    void addIntro(const SetupWizardScreen& screen);
    void addModelView(const SetupWizardScreen& screen);
    void addDownloadView(const SetupWizardScreen& screen);
    void addReadyView(const SetupWizardScreen& screen);
    Gtk::Button* addButton(const std::string& label, const std::function<void()>& action,
                           bool filled);
    // The card pressed, or chosen by keys, is the one chosen; the choice is made once the
    // press's own handling is over, since it rebuilds the view.
    void choose(const std::string& modelId);
    // Up and Left, Down and Right: the previous or next card that can be chosen, chosen.
    bool moveBetweenCards(GdkEventKey* event, std::size_t from);
    FocusPlace focusPlace();
    void restoreFocus(const FocusPlace& place);

    Actions actions_;
    std::optional<SetupWizardScreen> shown_;
    std::vector<ModelCardButton> cards_;
    Gtk::RadioButton noSelection_;  // never shown: active when no card is selected
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova::ai
