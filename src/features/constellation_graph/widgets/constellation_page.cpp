/*
 * Decides what the star map page shows and where its back and home actions lead. Changes in the
 * snapshot, hop limit or folders call rebuild(), which picks a named child of the stack: loading,
 * error, store error, empty or the map. The map is created when there are thoughts to show,
 * updated in place while it stays valid, and destroyed when another state takes over. The focus
 * trail belongs to the page and is shared with each map, so it carries over from one map to the
 * next.
 */
#include "features/constellation_graph/widgets/constellation_page.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "db/database_provider.h"
#include "design/widgets/theme_runtime.h"
#include "features/constellation_graph/providers/constellation_providers.h"
#include "features/constellation_graph/widgets/map_chrome.h"
#include "notes/providers/folder_providers.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::constellation {

namespace {

std::unique_ptr<Gtk::Widget> centredText(const std::string& text) {
    auto label = std::make_unique<Gtk::Label>();
    label->set_text(text);
    label->override_color(Gdk::RGBA("#9E9EA7"));
    label->show();
    return label;
}

}  // namespace

ConstellationPage::ConstellationPage(ProviderContainer& container, ConstellationPageHost host,
                                     bool launched, std::optional<std::int64_t> focusId)
    : container_(container), host_(std::move(host)), launched_(launched), focusId_(focusId) {
    set_name("ConstellationPage");
    override_background_color(Gdk::RGBA("#000000"));
    // The trail starts before any map exists; the map built later receives it as its focus
    // controller.
    if (focusId_) {
        trail_->start(*focusId_);
    }
    loader_ = host_.loader ? host_.loader() : centredText("");
    loader_->show();
    body_.add(*loader_, "loading");
    auto retry = std::make_unique<Gtk::Button>("Could not load thoughts. Retry");
    retry->set_relief(Gtk::RELIEF_NONE);
    retry->set_halign(Gtk::ALIGN_CENTER);
    retry->set_valign(Gtk::ALIGN_CENTER);
    retry->signal_clicked().connect(
        [this] { container_.invalidate(constellationSnapshotProvider); });
    retry->show();
    error_ = std::move(retry);
    body_.add(*error_, "error");
    auto storeRetry = std::make_unique<Gtk::Button>("Could not load saved view. Retry");
    storeRetry->set_relief(Gtk::RELIEF_NONE);
    storeRetry->set_halign(Gtk::ALIGN_CENTER);
    storeRetry->set_valign(Gtk::ALIGN_CENTER);
    // The page does not listen to the camera store provider, so this button has to call rebuild()
    // itself. The snapshot's retry above needs only the invalidation, as that provider has a
    // listener.
    storeRetry->signal_clicked().connect([this] {
        container_.invalidate(constellationCameraStoreProvider);
        rebuild();
    });
    storeRetry->show();
    storeError_ = std::move(storeRetry);
    body_.add(*storeError_, "store-error");
    empty_ = centredText("Your thoughts will form constellations here.");
    body_.add(*empty_, "empty");
    body_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
    body_.show();
    add(body_);

    if (!launched_) {
        backButton_ = std::make_unique<design::AppTransparentIconButton>(design::AppIcon::back,
                                                                         "Back", "Back");
        backButton_->setOnPressed([this] { back(); });
        backButton_->setColor(0xFFE4E4E8);
    }
    homeButton_ =
        std::make_unique<design::AppTransparentIconButton>(design::AppIcon::home, "Home", "Home");
    homeButton_->setOnPressed([this] { home(); });
    homeButton_->setColor(0xFFE4E4E8);
    std::vector<design::AppTransparentIconButton*> buttons;
    if (backButton_) {
        buttons.push_back(backButton_.get());
    }
    buttons.push_back(homeButton_.get());
    headerRow_ = std::make_unique<design::AppTransparentIconButtonRow>(buttons, false);
    headerRow_->show_all();
    headerGroup_ = std::make_unique<ChromeGroup>(*headerRow_);
    headerGroup_->show();
    header_ = std::make_unique<ChromeEntrance>(*headerGroup_);
    header_->set_name("StarMapHeader");
    header_->set_margin_start(12);
    header_->set_margin_top(8);
    header_->show();
    add_overlay(*header_);

    auto refresh = [this](auto&&...) { rebuild(); };
    subscriptions_.push_back(container_.listen(constellationSnapshotProvider, refresh, true));
    subscriptions_.push_back(container_.listen(constellationHopsProvider, refresh, false));
    subscriptions_.push_back(container_.listen(notes::riversStreamProvider, refresh, false));
    set_can_focus(false);
}

// Listeners go first, so that no provider change can call rebuild() while the page is being taken
// apart. The map goes while the stack that holds it still exists.
ConstellationPage::~ConstellationPage() {
    *alive_ = false;
    subscriptions_.clear();
    map_.reset();
}

// Any state other than the map destroys the map, which keeps one rule true: if map_ is set, it is
// the visible child. The name must be one of those the children were added under.
void ConstellationPage::showState(const std::string& name) {
    if (name != "map" && map_) {
        body_.remove(*map_);
        map_.reset();
    }
    body_.set_visible_child(name);
}

// The order of the tests matters. A reload that still has its earlier value passes the first test
// and keeps the map on screen, whereas an error replaces the map even if an old value is
// available. Folders that have not loaded do not hold the map back; it just starts with no names.
void ConstellationPage::rebuild() {
    const auto value = container_.read(constellationSnapshotProvider);
    if (value.isLoading() && !value.hasValue()) {
        return showState("loading");
    }
    if (value.hasError()) {
        return showState("error");
    }
    const auto* snapshot = value.valueOrNull();
    if (!snapshot || !*snapshot) {
        return showState("loading");
    }
    if ((*snapshot)->nodes.empty()) {
        return showState("empty");
    }
    std::map<std::int64_t, std::string> names;
    const auto folders = container_.read(notes::riversStreamProvider);
    if (const auto* rivers = folders.valueOrNull()) {
        for (const auto& r : *rivers) {
            names[r.id] = r.name;
        }
    }
    const int hops = container_.read(constellationHopsProvider);
    // Pairs the identity of the database with whether sensitive notes are visible. A change in
    // either discards the map, so its selection and other state do not carry over: going from
    // hidden to visible turns the second part from false to true and forces a new map.
    const auto key =
        std::make_pair(static_cast<const void*>(container_.read(databaseProvider).get()),
                       !container_.read(sensitive::sensitiveAccessProvider).isHidden());
    if (map_ && key != mapKey_) {
        body_.remove(*map_);
        map_.reset();
    }
    // No switch of the visible child is needed here, because an existing map is already the one
    // shown.
    if (map_) {
        map_->update(*snapshot, std::move(names), hops);
        return;
    }
    std::shared_ptr<ConstellationCameraStore> store;
    try {
        store = container_.read(constellationCameraStoreProvider);
    } catch (const std::exception&) {
        // The preferences store could not be opened: offer to try again.
        return showState("store-error");
    }
    // Recorded only once the camera store has been read, next to the creation of the map it
    // describes.
    mapKey_ = key;
    ConstellationMapInputs in;
    in.snapshot = *snapshot;
    in.folderNames = std::move(names);
    in.onOpenNote = host_.openNote;
    in.cameraStore = std::move(store);
    in.onFind = host_.find;
    in.hops = hops;
    in.onHopsChanged = [this](int v) {
        return container_.notifier(constellationHopsProvider)->set(v);
    };
    // Leaves room for the header: less when the page was launched directly and has only "Home",
    // more when "Back" stands beside it.
    in.leadingInset = launched_ ? 52 : 97;
    in.focusController = trail_;
    in.snackbar = [this](const std::string& text) {
        if (host_.snackbar) {
            host_.snackbar(*this, text);
        }
    };
    if (const auto& factory = container_.read(constellationSkyLayerProvider)) {
        in.skyLayer = factory(false);
    }
    map_ = std::make_unique<ConstellationMap>(std::move(in));
    // A GtkStack switches only to a child that is itself visible, so the map is shown before it is
    // added and selected.
    map_->show();
    body_.add(*map_, "map");
    body_.set_visible_child("map");
}

// One call takes one step: back along the trail, else out of a focus that has no trail, else off
// the page. Leaving prefers a pop and falls back to the settings; with neither available nothing
// happens.
void ConstellationPage::back() {
    if (trail_->back()) {
        return;
    }
    if (map_ && map_->model().focus() && !trail_->hasTrail()) {
        map_->model().exitFocus();
        return;
    }
    if (host_.canPop && host_.canPop()) {
        host_.pop();
    } else if (host_.goSettings) {
        host_.goSettings();
    }
}

// Popping counts as going home only for a launched page. Otherwise goHome is used even when a pop
// would be possible.
void ConstellationPage::home() {
    if (launched_ && host_.canPop && host_.canPop()) {
        host_.pop();
    } else if (host_.goHome) {
        host_.goHome();
    }
}

// Compares with the last id requested by route, not with where the trail stands now, so repeating
// the same id does not restart a trail the user has moved along. No id leaves the trail alone. The
// start is deferred to idle with the id captured by value, so two quick changes run in order and
// the later one wins.
void ConstellationPage::setFocusId(std::optional<std::int64_t> focusId) {
    if (!focusId || focusId == focusId_) {
        return;
    }
    focusId_ = focusId;
    std::weak_ptr<bool> alive = alive_;
    Glib::signal_idle().connect_once([this, alive, focusId] {
        if (alive.lock()) {
            trail_->start(*focusId);
        }
    });
}

bool ConstellationPage::on_key_press_event(GdkEventKey* event) {
    if (Gtk::Overlay::on_key_press_event(event)) {
        return true;
    }
    // Only the Mod1 bit, normally Alt, is tested, so further modifiers held with it do not prevent
    // the match. Other keys return false and travel on to the parent widgets.
    if (event->keyval == GDK_KEY_BackSpace && (event->state & GDK_MOD1_MASK)) {
        back();
        return true;
    }
    return false;
}

}  // namespace kestrova::constellation
