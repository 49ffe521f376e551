// AppHeaderActions: the row of actions at the trailing end of the main screens' header: status
// glyphs, recap badges, section buttons, the sensitive-notes indicator, the screen's own button
// and, signed out, the cloud sync invitation. Subsystems not built here come in through ports.
#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/widgets/app_header_layout.h"
#include "core/state/provider_subscription.h"

namespace kestrova::app {

struct AppHeaderActionsPorts {
    // The row's environment, read on every rebuild (compact is worked out by the row itself).
    std::function<AppHeaderEnvironment()> readEnvironment{};
    // Called once with the row's rebuild: the row keeps the returned subscription while it lives,
    // so a change of what the environment reads (the header shortcuts) shows at once.
    std::function<ProviderSubscription(std::function<void()> rebuild)> watchEnvironment{};
    // A status glyph (the four first kinds) told whether the layout is compact; null: none.
    std::function<std::unique_ptr<Gtk::Widget>(HeaderItemKind, bool compact)> statusGlyph{};
    std::function<std::unique_ptr<Gtk::Widget>(const std::set<RecapPeriodKind>&)> recapBadges{};
    std::function<std::unique_ptr<Gtk::Widget>(const HeaderButtonMetrics&)> sensitiveIndicator{};
    // Home: go to the home folder; other sections: open them (see sectionNavigation).
    std::function<void(AppSection current, AppSection target, bool compact)> openSection{};
    // Shows the invitation sheet; `signIn` opens the route named "cloud-auth" while the row is
    // still on screen.
    std::function<void(std::function<void()> signIn)> showSyncInvitation{};
    std::function<void(const std::string& routeName)> openNamedRoute{};
};

class AppHeaderActions : public Gtk::Box {
  public:
    // `extraButton` (may be null) is the screen's own button, owned by the screen.
    AppHeaderActions(AppHeaderActionsConfig config, AppHeaderActionsPorts ports,
                     Gtk::Widget* extraButton = nullptr);
    ~AppHeaderActions() override;

    // Reads the environment again and rebuilds the row.
    void rebuild();
    const std::vector<HeaderItem>& items() const { return items_; }
    bool compact() const { return compact_; }

  protected:
    void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;

  private:
    class SectionButton;
    std::unique_ptr<Gtk::Widget> makeItem(const HeaderItem& item, const AppHeaderEnvironment& env);
    void onToplevelConfigured();

    AppHeaderActionsConfig config_;
    AppHeaderActionsPorts ports_;
    Gtk::Widget* extraButton_;
    std::vector<HeaderItem> items_;
    std::vector<std::unique_ptr<Gtk::Widget>> owned_;
    bool compact_ = false;
    sigc::connection configureConnection_;
    ProviderSubscription environmentWatch_;
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace kestrova::app
