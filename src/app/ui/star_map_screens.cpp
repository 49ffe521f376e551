#include "app/ui/star_map_screens.h"

#include <vector>

#include "app/frame/ui/custom_snackbar.h"
#include "app/router/ui/screen_registry.h"
#include "app/widgets/kestrova_loader.h"
#include "features/constellation_graph/providers/constellation_providers.h"
#include "features/constellation_graph/widgets/constellation_page.h"
#include "features/home_screen/services/start_pane_hosts.h"
#include "features/settings_screen/providers/preference_controllers.h"

namespace kestrova {

namespace {

class StarMapHost final : public home::StarMapStartHost {
  public:
    explicit StarMapHost(ProviderContainer& container) : container_(container) {}
    bool starMapSwitchedOn() const override {
        return container_.read(constellation::starMapSwitchesProvider).showStarMap;
    }
    void openFromStartPane(std::function<void()> closed) override {
        appRouter().pushNamed("graph", {}, {}, {}, [closed = std::move(closed)](const std::any&) {
            if (closed) {
                closed();
            }
        });
    }

  private:
    ProviderContainer& container_;
};

// The two switches live on the settings pages: when either page's settings change, the map's
// own reading of the switches follows.
std::vector<ProviderSubscription>& switchWatchers() {
    static std::vector<ProviderSubscription> watchers;
    return watchers;
}

}  // namespace

void installStarMapScreens(ProviderContainer& container, std::function<Gtk::Widget*()> frame) {
    appScreenRegistry().setFactory(
        ScreenKind::constellation,
        [&container, frame](const ScreenContext& context) -> std::unique_ptr<Gtk::Widget> {
            const auto* args = std::get_if<ConstellationArgs>(&context.entry.route.args);
            constellation::ConstellationPageHost host;
            host.canPop = [] { return appRouter().canPop(); };
            host.pop = [] { appRouter().pop(); };
            host.goHome = [] { appRouter().goNamed("home"); };
            host.goSettings = [] { appRouter().goNamed("settings"); };
            host.openNote = [](std::int64_t id) {
                appRouter().pushNamed("edit-thought", {{"id", std::to_string(id)}});
            };
            host.snackbar = [frame](Gtk::Widget& context, const std::string& text) {
                app::SnackbarOptions options;
                options.duration = std::chrono::seconds(4);
                showCustomSnackbar(frame && frame() ? *frame() : context, text, std::move(options));
            };
            host.loader = [] {
                auto loader = std::make_unique<app::KestrovaLoader>(32.0);
                loader->set_halign(Gtk::ALIGN_CENTER);
                loader->set_valign(Gtk::ALIGN_CENTER);
                return std::unique_ptr<Gtk::Widget>(std::move(loader));
            };
            auto page = std::make_unique<constellation::ConstellationPage>(
                container, std::move(host), args && args->launch,
                args ? args->focusThoughtId : std::nullopt);
            page->show();
            return page;
        });
    container.notifier(home::startPaneHostsProvider)
        ->setStarMap(std::make_shared<StarMapHost>(container));
    const auto refresh = [&container](const auto&) {
        container.notifier(constellation::starMapSwitchesProvider)->refresh();
    };
    switchWatchers().push_back(
        container.listen(settings::advancedViewsSettingsProvider, refresh, false));
    switchWatchers().push_back(container.listen(settings::userPreferencesProvider, refresh, false));
}

void removeStarMapScreens(ProviderContainer& container) {
    switchWatchers().clear();
    appScreenRegistry().setFactory(ScreenKind::constellation, {});
    container.notifier(home::startPaneHostsProvider)->setStarMap(nullptr);
}

}  // namespace kestrova
