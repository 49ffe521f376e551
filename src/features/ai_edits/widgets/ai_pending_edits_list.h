// The AI's proposed note changes waiting in the composer, above the message field: one tile per
// offer with "Apply" and a drop button, and "Apply all" when two or more wait. Offers for notes
// open in an editor go to that editor; the others are applied to the stored notes, with a 6 s
// "Undo" in the message that tells the result.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/lifetime_guard.h"
#include "core/state/provider_container.h"
#include "features/ai_edits/ai_pending_edits_apply.h"

namespace kestrova::ai {

struct AiPendingEditsListPorts {
    std::shared_ptr<AiThoughtEditApplier> applier;
    // The note's title; none while it is not found or not loaded.
    std::function<std::optional<std::string>(std::int64_t)> thoughtTitle;
    // A message, with "Undo" when `undo` is set, shown for `millis`.
    std::function<void(const std::string& text, bool isError, std::function<void()> undo,
                       int millis)>
        showMessage;
};

class AiPendingEditsList : public Gtk::Box {
  public:
    AiPendingEditsList(ProviderContainer& container, AiPendingEditsListPorts ports);
    ~AiPendingEditsList() override;

    // Applies these offers in order and reports (one task per press).
    Task<void> applyAll(std::vector<std::string> ids);
    // The ids "Apply all" acts on: offers not handed to an editor.
    std::vector<std::string> applicableIds() const;

    // For tests.
    std::optional<std::string> headerText() const;
    Gtk::Button* applyAllButton() { return applyAll_; }
    struct Tile {
        std::string id;
        std::vector<std::string> lines;
        Gtk::Button* apply = nullptr;
        Gtk::Button* drop = nullptr;
    };
    const std::vector<Tile>& tiles() const { return tiles_; }

  private:
    void rebuild();
    // Offer changes rebuild on the main loop, never inside the click that caused them.
    void queueRebuild();
    void press(std::vector<std::string> ids);

    ProviderContainer& container_;
    AiPendingEditsListPorts ports_;
    ProviderSubscription offersWatch_;
    ProviderSubscription editorsWatch_;
    LifetimeGuard alive_;
    Gtk::Box frame_{Gtk::ORIENTATION_VERTICAL, 0};
    Glib::RefPtr<Gtk::CssProvider> css_;
    sigc::connection themeChanged_;
    sigc::connection rebuildIdle_;
    Gtk::Label* header_ = nullptr;
    Gtk::Button* applyAll_ = nullptr;
    std::vector<Tile> tiles_;
};

}  // namespace kestrova::ai
