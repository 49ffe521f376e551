/*
 * Connects the star map to the router, the home screen, the settings and the note editor.
 * Installing registers the page factory, the start pane's host and the launcher pieces, then
 * listens to two settings providers and copies their switches into starMapSwitchesProvider, which
 * the host and the editor action read when asked. The map is opened through the "graph" route,
 * with a launch rectangle from the home screen or a note id from the editor. The callbacks hold
 * the container by reference, so it must outlive them, and removeStarMapScreens needs the same
 * container.
 */
#include "app/ui/star_map_screens.h"
#include "app/ui/section_navigation.h"

#include <vector>

#include "app/frame/ui/custom_snackbar.h"
#include "app/router/ui/screen_registry.h"
#include "app/ui/finder_wiring.h"
#include "design/widgets/kestrova_loader.h"
#include "features/constellation_graph/providers/constellation_providers.h"
#include "features/constellation_graph/widgets/constellation_backdrop.h"
#include "features/constellation_graph/widgets/constellation_page.h"
#include "features/constellation_graph/widgets/star_map_icon.h"
#include "features/home_screen/services/start_pane_hosts.h"
#include "features/home_screen/widgets/star_map_launcher.h"
#include "features/settings_screen/providers/preference_controllers.h"

namespace kestrova {

namespace {

// Answers the start pane from the container at each call and stores no switch of its own, so one
// instance stays right when the setting changes and only a refresh is needed.
class StarMapHost final : public home::StarMapStartHost {
  public:
    explicit StarMapHost(ProviderContainer& container) : container_(container) {}
    bool starMapSwitchedOn() const override {
        return container_.read(constellation::starMapSwitchesProvider).showStarMap;
    }
    void openStarMap(std::optional<home::StarMapLaunchBox> origin,
                     std::function<void()> closed) override {
        NavigationExtra extra;
        // Without an origin `extra` stays empty, and the route carries no launch rectangle to grow
        // from.
        if (origin) {
            extra = StarMapLaunch{{origin->x, origin->y, origin->width, origin->height}};
        }
        appRouter().pushNamed("graph", {}, {}, std::move(extra),
                              [closed = std::move(closed)](const std::any&) {
                                  // The route's result is ignored, as only the closing matters
                                  // here. An empty `closed` is allowed, and calling it unchecked
                                  // would throw.
                                  if (closed) {
                                      closed();
                                  }
                              });
    }

  private:
    ProviderContainer& container_;
};

// Owns the backdrop by value, so the reference from widget() is good only while this piece lives.
class BackdropPiece final : public home::StarMapBackdropPiece {
  public:
    explicit BackdropPiece(ProviderContainer& container) : backdrop_(container) {}
    Gtk::Widget& widget() override { return backdrop_; }
    void setLaunching(bool launching) override { backdrop_.setLaunching(launching); }

  private:
    constellation::ConstellationBackdrop backdrop_;
};

// The two switches live on the settings pages: when either page's settings change, the map's
// own reading of the switches follows.
std::vector<ProviderSubscription>& switchWatchers() {
    // Static, so the subscriptions outlast the install call and can be ended by
    // removeStarMapScreens. Installing again without removing first would add a second pair.
    static std::vector<ProviderSubscription> watchers;
    return watchers;
}

}  // namespace

void installStarMapScreens(ProviderContainer& container, std::function<Gtk::Widget*()> frame,
                           std::function<app::FinderWiring*()> finder) {
    appScreenRegistry().setFactory(
        ScreenKind::constellation,
        [&container, frame, finder](const ScreenContext& context) -> std::unique_ptr<Gtk::Widget> {
            // Null when the route carries another kind of arguments; the page then opens with no
            // launch and no focused note.
            const auto* args = std::get_if<ConstellationArgs>(&context.entry.route.args);
            constellation::ConstellationPageHost host;
            host.canPop = [] { return appRouter().canPop(); };
            host.pop = [] { appRouter().pop(); };
            host.goHome = [&container] { app::goToHomeFolder(container); };
            host.goSettings = [] { appRouter().goNamed("settings"); };
            host.openNote = [](std::int64_t id) {
                appRouter().pushNamed("edit-thought", {{"id", std::to_string(id)}});
            };
            host.snackbar = [frame](Gtk::Widget& context, const std::string& text) {
                app::SnackbarOptions options;
                options.duration = std::chrono::seconds(4);
                // `context` here is the widget the page hands over, not the factory's
                // ScreenContext. It is the fallback when the toast layer is unset or not there
                // yet.
                showCustomSnackbar(frame && frame() ? *frame() : context, text, std::move(options));
            };
            // Asked when the page is built, to decide whether it gets a search at all, and again
            // at each search, since the finder may have gone in between. In that case `done` still
            // gets an answer, an empty one, so the page isn't left waiting.
            if (finder && finder()) {
                host.find = [finder](std::function<void(std::optional<std::int64_t>)> done) {
                    if (auto* f = finder()) {
                        f->pickThought("Find a thought in the stars", std::move(done));
                    } else {
                        done(std::nullopt);
                    }
                };
            }
            host.loader = [] {
                auto loader = std::make_unique<design::KestrovaLoader>(32.0);
                loader->set_halign(Gtk::ALIGN_CENTER);
                loader->set_valign(Gtk::ALIGN_CENTER);
                return std::unique_ptr<Gtk::Widget>(std::move(loader));
            };
            // The page learns only whether a launch came with the route; the rectangle itself is
            // not passed on here.
            auto page = std::make_unique<constellation::ConstellationPage>(
                container, std::move(host), args && args->launch,
                args ? args->focusThoughtId : std::nullopt);
            page->show();
            return page;
        });
    container.notifier(home::startPaneHostsProvider)
        ->setStarMap(std::make_shared<StarMapHost>(container));
    home::StarMapPieces pieces;
    pieces.icon = [](double size) -> std::unique_ptr<Gtk::Widget> {
        auto icon = std::make_unique<constellation::StarMapIcon>(size);
        icon->followTextColour();
        return icon;
    };
    pieces.backdrop = [&container] { return std::make_unique<BackdropPiece>(container); };
    container.notifier(home::starMapPiecesProvider)->set(std::move(pieces));
    // Taken from the controllers' values, not read back from the store: a controller publishes
    // a change before it writes the key, so a read then would still find the old value.
    const auto follow = [&container](const auto&) {
        // Starts from the current switches, so a settings provider with no value yet leaves its
        // switch alone. With both switches on, a loaded showStarMap of false and preferences still
        // loading, the result is showStarMap off and showHomeStarMap still on.
        auto switches = container.read(constellation::starMapSwitchesProvider);
        const auto views = container.read(settings::advancedViewsSettingsProvider);
        if (const auto* v = views.valueOrNull()) {
            switches.showStarMap = v->showStarMap;
        }
        const auto prefs = container.read(settings::userPreferencesProvider);
        if (const auto* p = prefs.valueOrNull()) {
            switches.showHomeStarMap = p->showHomeStarMap;
        }
        // Set before the refresh below: the launchers then ask StarMapHost, which reads this
        // provider and would otherwise answer with the old switch.
        container.notifier(constellation::starMapSwitchesProvider)->set(switches);
        // The home screen's launchers ask the host again.
        container.notifier(home::startPaneHostsProvider)->refresh();
    };
    switchWatchers().push_back(
        container.listen(settings::advancedViewsSettingsProvider, follow, false));
    switchWatchers().push_back(container.listen(settings::userPreferencesProvider, follow, false));
}

void removeStarMapScreens(ProviderContainer& container) {
    // The watchers go first, so that a settings change no longer runs `follow` while the host and
    // the pieces are taken away.
    switchWatchers().clear();
    appScreenRegistry().setFactory(ScreenKind::constellation, {});
    container.notifier(home::startPaneHostsProvider)->setStarMap(nullptr);
    container.notifier(home::starMapPiecesProvider)->set({});
}

void addStarMapEditorAction(ProviderContainer& container,
                            thought_editor::view::ThoughtEditorPageOptions& options) {
    // A function and not a fixed value, so the editor sees the switch as it is when it asks.
    options.starMapShown = [&container] {
        return container.read(constellation::starMapSwitchesProvider).showStarMap;
    };
    options.starMapGlyph = &constellation::paintStarMapIcon;
    options.openStarMap = [](std::int64_t thoughtId) {
        // The id goes in the second map, unlike the "edit-thought" route above, which takes its id
        // in the first. Note 42 is sent as "focus" with the text "42".
        appRouter().pushNamed("graph", {}, {{"focus", std::to_string(thoughtId)}});
    };
}

ExpandPainter starMapExpandPainter() {
    return [](const Cairo::RefPtr<Cairo::Context>& cr, const Cairo::RefPtr<Cairo::Surface>& page,
              double width, double height, LaunchRect origin, double t) {
        // The launch rectangle comes as a corner and a size, and is passed on as two corners: x
        // 10, y 20, width 48 and height 48 become 10, 20, 58, 68.
        constellation::paintExpandFrame(
            cr, page, {width, height},
            {origin.x, origin.y, origin.x + origin.width, origin.y + origin.height}, t);
    };
}

}  // namespace kestrova
