// The composer's model bar: a compact drop-down naming the conversation's model with its
// intelligence badge, credit multiplier and the credits this chat has used; its menu lists the
// models with the same badges. Holds no state of its own: the caller gives every value and
// hears every choice.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/ai/cloud/services/cloud_response_verification.h"
#include "features/ai/harness/common/ai_model_choices.h"

namespace kestrova::ai {

// The brain glyph in the tier colour and the percentage ("—" unrated).
class AiIntelligenceBadge : public Gtk::Box {
  public:
    explicit AiIntelligenceBadge(const AiModelRating& rating);
    std::string text() const { return figure_.get_text(); }

  private:
    Gtk::Label figure_;
};

// "20×", muted and semi-bold.
Gtk::Label* makeCreditMultiplierLabel(int multiplier);

struct AiChatModelBarInputs {
    std::vector<AiModelChoice> choices{};
    std::string selectedId{};
    bool runsOnDevice = false;
    std::optional<CloudResponseVerification> verification{};
    std::optional<double> creditsUsed{};
    // The own server's line in the menu (none: no server set) and why it lists no models.
    std::optional<std::string> serverLabel{};
    std::optional<std::string> serverMessage{};
};

class AiChatModelBar : public Gtk::MenuButton {
  public:
    explicit AiChatModelBar(std::function<void(const std::string&)> onSelected);
    ~AiChatModelBar() override { themeChanged_.disconnect(); }
    void setInputs(AiChatModelBarInputs inputs);
    // The server line's "Refresh" (asks the server for its models again).
    void setServerRefresh(std::function<void()> refresh) { refreshServer_ = std::move(refresh); }

    std::string title() const { return title_.get_text(); }
    std::optional<std::string> creditsText() const;
    bool showsBadge() const { return badge_ != nullptr; }
    std::optional<std::string> multiplierText() const;
    // The menu's entries as the user sees them: id and whether it can be chosen.
    std::vector<std::pair<std::string, bool>> menuEntries() const;
    Gtk::Button* entryButton(const std::string& id) const;
    Gtk::Popover& menu() { return menu_; }
    // What a click on the menu entry does.
    void choose(const std::string& id);
    // The server line's texts as shown (none without a server) and its refresh button.
    std::optional<std::string> serverLabelText() const;
    std::optional<std::string> serverMessageText() const;
    Gtk::Button* serverRefreshButton() const { return serverRefresh_; }

  private:
    void rebuild();
    void rebuildMenu();
    void addServerLine();

    std::function<void(const std::string&)> onSelected_;
    std::function<void()> refreshServer_;
    Gtk::Label* serverLabel_ = nullptr;
    Gtk::Label* serverMessage_ = nullptr;
    Gtk::Button* serverRefresh_ = nullptr;
    AiChatModelBarInputs inputs_;
    bool built_ = false;
    sigc::connection themeChanged_;
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Label title_;
    Gtk::Widget* badge_ = nullptr;
    Gtk::Label* multiplier_ = nullptr;
    Gtk::Label* credits_ = nullptr;
    std::vector<Gtk::Widget*> extras_;
    Gtk::Popover menu_;
    Gtk::Box menuBox_{Gtk::ORIENTATION_VERTICAL, 0};
    std::vector<std::pair<std::string, Gtk::Button*>> entries_;
};

}  // namespace kestrova::ai
