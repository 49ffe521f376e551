/*
 * Connects the festive runtime to the window's animal layers, the note rows' providers, the star
 * map and the settings page. The constructor makes the runtime first and then the layers, whose
 * callbacks read the current state back through it. Each state the runtime publishes is set on
 * festiveProvider and then passes through onFestiveChanged, which tells the layers and starts or
 * drops the day's database watches. The star map's layer reads the container and a shared ghost
 * list instead, so it does not depend on this object's lifetime. The sky layer and the companion
 * sync are started by separate calls on the finished object.
 */
#include "app/ui/festive_wiring.h"

#include "app/frame/ui/custom_snackbar.h"
#include "app/ui/festive_sky_layer.h"

#include "design/widgets/theme_runtime.h"
#include "features/festive/widgets/friendship_widgets.h"

#include <chrono>
#include <random>

#include "core/async/timer_source.h"
#include "core/log/debug_log.h"
#include "core/prefs/preferences_provider.h"
#include "db/app_database.h"
#include "db/database_provider.h"
#include "features/cloud_sync/services/device_identity_service.h"
#include "features/festive/bat_sightings.h"
#include "features/festive/companion_friendship_store.h"
#include "features/festive/festive_providers.h"
#include "features/festive/festive_queries.h"
#include "features/festive/festive_runtime.h"
#include "features/festive/widgets/festive_bat_colony.h"
#include "features/festive/widgets/festive_bat_host.h"
#include "features/festive/widgets/festive_black_cat_crossing.h"
#include "features/festive/widgets/festive_cat_host.h"
#include "features/settings_screen/providers/preference_controllers.h"
#include "notes/providers/repository_providers.h"
#include "notes/repositories/thoughts_repository.h"

namespace kestrova::app {

namespace {

// Milliseconds since the epoch, used both by the friendship sources and by the store that syncs
// them. It follows the system clock, so it can jump when that is set.
std::int64_t wallMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::uint64_t freshSeed() {
    std::random_device device;
    // Two draws make one 64-bit seed: the first operand fills the upper 32 bits, the other the
    // lower 32.
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

}  // namespace

FestiveWiring::FestiveWiring(ProviderContainer& container) : container_(container) {
    // One generator serves the friendship, the black cat and the colony. It is shared because
    // their callbacks outlive this constructor.
    auto draws = std::make_shared<festive::FestiveRandom>(static_cast<std::int64_t>(freshSeed()));
    festive::FestiveRuntimeDeps deps;
    deps.prefs = container.read(preferencesStoreProvider);
    deps.timers = mainLoopTimerSource();
    clock_ = festive::systemFestiveClock();
    deps.clock = clock_;
    deps.friendshipSources = {[draws] { return draws->nextInt(4); }, wallMillis};
    // May run while make_unique below is still at work, when runtime_ is null; onFestiveChanged
    // has to allow for that.
    deps.publish = [this](const festive::Festive& f) {
        container_.notifier(festive::festiveProvider)->set(f);
        onFestiveChanged();
    };
    deps.debugLog = [](const std::string& text) { debugLog(text, "festive"); };
    runtime_ = std::make_unique<festive::FestiveRuntime>(std::move(deps));
    // Set here as well, so the provider holds the first state even if the runtime published
    // nothing while it was made.
    container.notifier(festive::festiveProvider)->set(runtime_->festive());

    festive::FestiveBatHostDeps bat;
    // The layers get callbacks and not a copy of the state, so they see the current one at each
    // call. They capture this object, which must therefore outlive the layers' use of them.
    bat.festive = [this] { return runtime_->festive(); };
    bat.timers = mainLoopTimerSource();
    bat.addHeart = [this] {
        return runtime_->friendship().addHeart(festive::FestiveCompanion::bat);
    };
    bat.batHearts = [this] { return runtime_->friendship().value().bat; };
    bat.prefs = container.read(preferencesStoreProvider);
    bat.today = [this] { return runtime_->now(); };
    // Asked at each call, so the bat follows a theme change made after it was built.
    bat.dark = [] { return design::ThemeRuntime::instance().drawn().isDark(); };
    bat.seed = freshSeed();
    bats_ = std::make_unique<festive::FestiveBatHost>(std::move(bat));
    bats_->show();

    festive::BlackCatCrossingDeps cat;
    cat.festive = [this] { return runtime_->festive(); };
    cat.today = [this] { return runtime_->now(); };
    cat.prefs = container.read(preferencesStoreProvider);
    cat.timers = mainLoopTimerSource();
    cat.randomInt = [draws](int bound) { return draws->nextInt(bound); };
    blackCat_ = std::make_unique<festive::FestiveBlackCatCrossing>(std::move(cat));
    blackCat_->show();
    cat_ = std::make_unique<festive::FestiveCatHost>(catDeps());
    cat_->show();

    festive::BatColonyDeps colony;
    colony.festive = [this] { return runtime_->festive(); };
    colony.clock = clock_;
    colony.prefs = container.read(preferencesStoreProvider);
    colony.timers = mainLoopTimerSource();
    colony.randomInt = [draws](int bound) { return draws->nextInt(bound); };
    colony.dark = [] { return design::ThemeRuntime::instance().drawn().isDark(); };
    colony_ = std::make_unique<festive::FestiveBatColony>(std::move(colony));
    colony_->show();

    // The number passed along is ignored: the change itself is the signal. The subscriptions are
    // kept in a member so that they last as long as this object.
    subscriptions_.push_back(container.listen(festive::festivePreferencesChangedProvider,
                                              [this](int) { runtime_->preferencesChanged(); }));
    subscriptions_.push_back(container.listen(festive::festiveAccountChangedProvider,
                                              [this](int) { runtime_->accountChanged(); }));
    // The settings pages write the fun, companion and coat preferences: each saved change reaches
    // the festive state.
    subscriptions_.push_back(container.listen(
        settings::userPreferencesProvider, [this](const auto&) { runtime_->preferencesChanged(); },
        false));
    // Publishes that came before runtime_ was assigned returned early, so this call gives the
    // finished layers their first state and starts the watches if Halloween is already on.
    onFestiveChanged();
}

// Defaulted here because the header only forward-declares the festive classes, and unique_ptr
// needs the complete types to delete them. Members are destroyed in reverse order, so the watches,
// subscriptions and layers go before the runtime that their callbacks read. Keep runtime_ declared
// ahead of them.
FestiveWiring::~FestiveWiring() = default;

// This and the other layer getters lend a widget that stays owned by this object; the reference is
// valid only while the object lives.
Gtk::Widget& FestiveWiring::batLayer() {
    return *bats_;
}

Gtk::Widget& FestiveWiring::blackCatLayer() {
    return *blackCat_;
}

Gtk::Widget& FestiveWiring::catLayer() {
    return *cat_;
}

// Built apart from the constructor's other ports, but under the same rule: the callbacks read
// runtime_ when called, while the seed is drawn once for each host.
festive::FestiveCatHostDeps FestiveWiring::catDeps() {
    festive::FestiveCatHostDeps deps;
    deps.festive = [this] { return runtime_->festive(); };
    deps.festiveHour = [this] { return runtime_->now().hour; };
    deps.timers = mainLoopTimerSource();
    deps.addHeart = [this] {
        return runtime_->friendship().addHeart(festive::FestiveCompanion::cat);
    };
    deps.catHearts = [this] { return runtime_->friendship().value().cat; };
    deps.dark = [] { return design::ThemeRuntime::instance().drawn().isDark(); };
    // Any bat on screen, the visiting one or the colony's nearest, as the bat layers record it.
    deps.batInView = []() -> std::optional<festive::CatPoint> {
        // No recorded sighting gives nullopt, so the cat can tell "no bat" from a bat at the
        // origin.
        const auto bat = festive::BatSightings::instance().position;
        return bat ? std::optional(festive::CatPoint{bat->x, bat->y}) : std::nullopt;
    };
    deps.seed = freshSeed();
    return deps;
}

Gtk::Widget& FestiveWiring::batColonyLayer() {
    return *colony_;
}

void FestiveWiring::startCompanionSync() {
    auto database = container_.read(databaseProvider);
    // The store asks for the device id through a coroutine when it needs it, so nothing is awaited
    // here. The lambda holds its own handle to the database for that later call.
    auto store = std::make_shared<festive::CompanionFriendshipStore>(
        database,
        [database]() -> Task<std::string> {
            co_return co_await cloud_sync::DeviceIdentityService::currentDeviceId(database);
        },
        wallMillis);
    // The runtime gets the store and a change stream over the same database, one to exchange the
    // friendship and one to hear of changes to it.
    runtime_->startSync(store, festive::watchFriendshipChanges(*database));
}

void FestiveWiring::onFestiveChanged() {
    if (!runtime_) {
        return;  // the runtime's first state, published while it is made; read just after
    }
    // The layers are made one after another in the constructor, so a publish in between finds some
    // of them still null.
    if (bats_) {
        bats_->festiveChanged();
    }
    if (blackCat_) {
        blackCat_->scheduleCrossing();
    }
    if (cat_) {
        cat_->festiveChanged();
    }
    if (colony_) {
        colony_->festiveChanged();
    }
    const festive::Festive& f = runtime_->festive();
    const bool halloween = f.enabled && f.isActive(festive::kHalloween);
    const festive::FestiveDayBounds day = festive::festiveDayBounds(runtime_->now());
    // Dropping the subscriptions stops the reads but leaves their last results behind, so the list
    // and both providers are emptied too. Otherwise note rows would keep their curse and cobwebs
    // after Halloween.
    if (!halloween) {
        cursed_.reset();
        cobwebs_.reset();
        ghosts_.reset();
        // Cleared in place: the sky layer's callback holds this same vector, and a new one would
        // leave it with the old ghosts.
        ghostList_->clear();
        // Forgetting the day lets Halloween be switched off and on again within one day. With the
        // day kept, the comparison below would return early and the watches would stay stopped.
        watchedDay_.reset();
        container_.notifier(festive::cursedThoughtIdProvider)->set(std::nullopt);
        container_.notifier(festive::cobwebLevelsProvider)->set({});
        return;
    }
    // Other changes on the same day, such as a new coat colour, leave the running watches alone.
    // Only a new day, or the first Halloween state, goes on to start them.
    if (watchedDay_ == day.startSeconds) {
        return;
    }
    watchedDay_ = day.startSeconds;
    auto database = container_.read(databaseProvider);
    // The listeners capture the container and not this object, so the container must outlive the
    // subscriptions.
    auto& notifiers = container_;
    cursed_ = festive::watchCursedThoughtId(*database, day)
                  .listen(
                      [&notifiers](std::optional<std::int64_t> id) {
                          notifiers.notifier(festive::cursedThoughtIdProvider)->set(id);
                      },
                      [](std::exception_ptr error) {
                          debugLog("Cursed note read failed", "festive", error);
                      });
    // The ghosts float only at Halloween's peak and day, which is all of its window.
    ghosts_ = festive::watchHalloweenGhosts(*database).listen(
        [list = ghostList_](std::vector<festive::HalloweenGhost> ghosts) {
            *list = std::move(ghosts);
        },
        [](std::exception_ptr error) { debugLog("Ghost read failed", "festive", error); });
    // The day's start is scaled from seconds to microseconds for this query: 1'700'000'000 becomes
    // 1'700'000'000'000'000. The cursed-note watch takes the day's bounds as they are.
    cobwebs_ =
        festive::watchCobwebLevels(*database, day.startSeconds * 1'000'000)
            .listen(
                [&notifiers](std::map<std::int64_t, int> levels) {
                    notifiers.notifier(festive::cobwebLevelsProvider)->set(std::move(levels));
                },
                [](std::exception_ptr error) {
                    debugLog("Cobweb levels read failed", "festive", error);
                });
}

void FestiveWiring::installSkyLayer(std::function<Gtk::Widget*()> frame) {
    FestiveSkyDeps deps;
    // The map may keep its layer a moment longer than this wiring lives: the layer reads through
    // the container only.
    deps.festive = [&container = container_] { return container.read(festive::festiveProvider); };
    deps.clock = clock_;
    // Shares ownership of the list, so it stays readable after this object is gone. Each call
    // returns a copy of the latest ghosts.
    deps.ghosts = [list = ghostList_] { return *list; };
    // One record for each call of this method, shared by the layers its factory makes. A second
    // call would start with an empty record, and the pumpkin could show again that day.
    deps.pumpkinShows = std::make_shared<festive::PumpkinShowRecord>();
    deps.timers = mainLoopTimerSource();
    deps.reducedMotion = [] { return design::ThemeRuntime::reducedMotion(); };
    deps.taps.showToast = [frame](std::string text, std::string action,
                                  std::function<void()> onAction) {
        // The window is looked up when a toast is due, not when the layer is installed. With no
        // window the toast is dropped silently, and its action with it.
        Gtk::Widget* at = frame ? frame() : nullptr;
        if (at == nullptr) {
            return;
        }
        app::SnackbarOptions options;
        options.duration = std::chrono::seconds(6);
        options.actionLabel = std::move(action);
        options.onActionPressed = [onAction](std::function<void()> done) {
            onAction();
            done();
        };
        showCustomSnackbar(*at, text, std::move(options));
    };
    deps.taps.restore = [&container = container_](std::int64_t id, std::function<void(bool)> done) {
        auto repository = container.read(notes::thoughtsRepositoryProvider);
        // The coroutine takes its values as parameters, which are copied into its frame. Captures
        // would live in the temporary lambda, which is gone once this statement ends, while the
        // coroutine may still be waiting for the database.
        spawn(
            [](std::shared_ptr<notes::ThoughtsRepository> repo, std::int64_t id,
               std::function<void(bool)> done) -> Task<void> {
                // An exception is logged and turned into false, so `done` hears the outcome on
                // both paths.
                bool restored = true;
                try {
                    co_await repo->unarchiveThought(id);
                } catch (...) {
                    debugLog("Ghost restore failed", "festive", std::current_exception());
                    restored = false;
                }
                done(restored);
            }(repository, id, std::move(done)),
            "ghost restore");
    };
    deps.taps.showError = [frame](std::string text) {
        if (Gtk::Widget* at = frame ? frame() : nullptr) {
            app::SnackbarOptions options;
            options.isError = true;
            showCustomSnackbar(*at, text, std::move(options));
        }
    };
    container_.notifier(constellation::constellationSkyLayerProvider)
        ->set(festiveSkyLayerFactory(std::move(deps)));
}

std::unique_ptr<Gtk::Widget> FestiveWiring::settingsBat(
    std::function<Task<void>()> preferencesLoaded) const {
    festive::SettingsBatDeps deps;
    // These callbacks capture this object, so the returned widget must not call them after the
    // wiring is destroyed.
    deps.festive = [this] { return runtime_->festive(); };
    deps.now = [this] { return runtime_->now(); };
    deps.prefs = container_.read(preferencesStoreProvider);
    deps.reducedMotion = [] { return design::ThemeRuntime::reducedMotion(); };
    // A plain value, unlike the layers' callbacks: this bat keeps the brightness drawn when it was
    // made.
    deps.dark = design::ThemeRuntime::instance().drawn().isDark();
    deps.preferencesLoaded = std::move(preferencesLoaded);
    return std::make_unique<festive::SettingsBat>(std::move(deps));
}

std::pair<int, int> FestiveWiring::friendshipLevels() const {
    const festive::CompanionFriendship& levels = runtime_->friendship().value();
    // Bat first, then cat. The numbers are copied, so the pair does not follow later hearts.
    return {levels.bat, levels.cat};
}

std::unique_ptr<Gtk::Widget> FestiveWiring::friendshipCard(bool bat, int level) const {
    // The level comes from the caller, while the bat's colour and the cat's coat are read once
    // here. A card already made does not follow later changes; a fresh one has to be built.
    const festive::Festive now = container_.read(festive::festiveProvider);
    auto card = std::make_unique<festive::CompanionFriendshipCard>(
        bat ? festive::FestiveCompanion::bat : festive::FestiveCompanion::cat, level, now.batColor,
        now.catCoat, design::ThemeRuntime::instance().target());
    card->show_all();
    return card;
}

}  // namespace kestrova::app
