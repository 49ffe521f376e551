/*
 * Assembles the star map widget: a model and a canvas are built, and unless the map is passive,
 * buttons, breadcrumb, panel and selection card are laid over them. Data flows in through the
 * constructor and update() to the model, while user actions go from the chrome to the model or to
 * the host's callbacks. The model reports back through its changed hook, which refreshes the
 * canvas at once and queues a single idle rebuildChrome(). That rebuild compares a key of the
 * visible state with the last one, and recreates the breadcrumb, panel and card when they differ.
 * Callbacks that may run late hold a weak reference to a shared flag, so they do nothing once the
 * map is gone.
 */
#include "features/constellation_graph/widgets/constellation_map.h"

#include <glibmm/main.h>
#include <gtkmm/settings.h>

#include "design/chrome/pointer_modality.h"
#include "design/widgets/theme_runtime.h"
#include "features/constellation_graph/widgets/map_chrome.h"

namespace kestrova::constellation {

namespace {

constexpr const char* kChromeCss = R"(
.star-card label, .star-panel label, .star-breadcrumb label { color: #E8E8EC; }
.star-card-title { font-weight: 600; font-size: 15px; }
.star-fact { color: #9E9EA7; font-size: 11.5px; }
.star-card image, .star-fact image { color: #9E9EA7; }
.star-primary { background: #E8E8EC; color: #0C0C0E; border-radius: 12px; border: none;
  box-shadow: none; font-weight: 600; padding: 0 16px; }
.star-primary label, .star-primary image { color: #0C0C0E; }
.star-secondary { background: #222227; color: #E8E8EC; border-radius: 12px; border: none;
  box-shadow: none; font-weight: 600; padding: 0 10px 0 16px; }
.star-chip { background: rgba(26, 26, 30, 0.82); border-radius: 9px; border: none;
  box-shadow: none; padding: 0 9px; min-height: 30px; }
.star-chip-label { font-size: 11.5px; }
.star-flat { background: none; border: none; box-shadow: none; color: #9D9DA6; }
.star-crumb { background: none; border: none; box-shadow: none; padding: 0 11px; }
.star-crumb-earlier { color: rgba(228, 228, 232, 0.66); font-size: 13px; }
.star-crumb-current { color: #E4E4E8; font-size: 13px; font-weight: 600; }
.star-panel-title { color: #E4E4E8; font-size: 14px; font-weight: 600; }
.star-heading { color: #E4E4E8; font-weight: 600; }
.star-body { color: #9D9DA6; font-size: 11px; }
.star-panel scale trough { min-height: 3px; }
)";

// Turns an id into a target only if the snapshot still holds that node, so a selection left over
// from an earlier snapshot yields no card. A null snapshot also yields none.
std::optional<std::int64_t> someId(const SnapshotPtr& s, std::int64_t id) {
    return s && s->node(id) ? std::optional<std::int64_t>(id) : std::nullopt;
}

}  // namespace

// The model is created before the canvas because the canvas takes a reference to it. The hooks
// handed to the model therefore test canvas_, which is still null while the model is being
// constructed. A passive map stops after the first inputs are set, so its chrome pointers and css_
// stay null.
ConstellationMap::ConstellationMap(ConstellationMapInputs inputs) : in_(std::move(inputs)) {
    set_name("ConstellationMapView");
    MapModelHost host;
    host.openNote = [this](std::int64_t id) {
        if (in_.onOpenNote) {
            in_.onOpenNote(id);
        }
    };
    host.startTransition = [this](double s) {
        if (canvas_) {
            canvas_->startTransition(s);
        }
    };
    host.changed = [this] {
        if (canvas_) {
            canvas_->modelChanged();
        }
        // Several changes in one turn of the main loop lead to one rebuild, since the flag stays
        // set until the idle callback runs. The delay also matters for safety of lifetime: a click
        // on the card can change the model, and an immediate rebuild would free the card inside
        // its own handler. A change raised during construction likewise waits until the chrome
        // exists.
        if (!in_.passive && !rebuildQueued_) {
            rebuildQueued_ = true;
            std::weak_ptr<bool> alive = alive_;
            Glib::signal_idle().connect_once([this, alive] {
                if (alive.lock()) {
                    rebuildQueued_ = false;
                    rebuildChrome();
                }
            });
        }
    };
    host.snackbar = [this](const std::string& text) {
        if (in_.snackbar) {
            in_.snackbar(text);
        }
    };
    host.reduceMotion = [] { return design::ThemeRuntime::reducedMotion(); };
    host.isTouch = [] { return design::PointerModality::instance().isTouch(); };
    model_ = std::make_unique<ConstellationMapModel>(in_.passive, std::move(host),
                                                     in_.focusController, in_.cameraStore);
    canvas_ = std::make_unique<ConstellationCanvas>(*model_, in_.passive);
    canvas_->setSkyLayer(std::move(in_.skyLayer));
    canvas_->setFolderNames(in_.folderNames);
    canvas_->show();
    add(*canvas_);
    // The canvas is already in place here, so a change raised by these first inputs reaches it.
    model_->setInputs(in_.snapshot, in_.hops, in_.leadingInset);
    if (in_.passive) {
        return;
    }

    css_ = Gtk::CssProvider::create();
    css_->load_from_data(kChromeCss);
    // The provider applies to the whole screen rather than to this widget, which is why the class
    // names share a prefix and the destructor has to take it off again. One step above application
    // priority lets these rules win over styles added at the normal application level.
    Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css_,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);

    keyButton_ = std::make_unique<design::AppTransparentIconButton>(
        design::AppIcon::mapKey, "Map key and settings", "Map key and settings");
    keyButton_->setOnPressed([this] { model_->togglePanel(); });
    fitButton_ = std::make_unique<design::AppTransparentIconButton>(design::AppIcon::fitMap,
                                                                    "Fit map", "Fit map");
    fitButton_->setOnPressed([this] { model_->fit(); });
    searchButton_ = std::make_unique<design::AppTransparentIconButton>(
        design::AppIcon::search, "Search thoughts", "Search thoughts");
    // Without a finder the button gets no press handler at all.
    if (in_.onFind) {
        searchButton_->setOnPressed([this] { find(); });
    }
    for (auto* b : {keyButton_.get(), fitButton_.get(), searchButton_.get()}) {
        b->setColor(palette::textPanel);
    }
    buttons_ = std::make_unique<design::AppTransparentIconButtonRow>(
        std::vector<design::AppTransparentIconButton*>{keyButton_.get(), fitButton_.get(),
                                                       searchButton_.get()},
        false);
    buttons_->set_name("MapButtons");
    buttons_->show_all();
    buttonGroup_ = std::make_unique<ChromeGroup>(*buttons_);
    buttonGroup_->show();
    buttonEntrance_ = std::make_unique<ChromeEntrance>(*buttonGroup_);
    buttonEntrance_->set_name("MapButtonsEntrance");
    buttonEntrance_->set_halign(Gtk::ALIGN_END);
    buttonEntrance_->show();
    rightColumn_.set_halign(Gtk::ALIGN_END);
    rightColumn_.set_spacing(10);
    rightColumn_.pack_start(*buttonEntrance_, Gtk::PACK_SHRINK);
    rightColumn_.show();
    breadcrumbSlot_.show();
    slotEntrance_ = std::make_unique<ChromeEntrance>(breadcrumbSlot_);
    slotEntrance_->set_name("MapBreadcrumbEntrance");
    slotEntrance_->set_hexpand(true);
    slotEntrance_->show();
    topRow_.set_spacing(8);
    topRow_.pack_start(*slotEntrance_, Gtk::PACK_EXPAND_WIDGET);
    topRow_.pack_end(rightColumn_, Gtk::PACK_SHRINK);
    // The start margin clears whatever the host draws at the leading edge: an inset of 97 gives
    // 109 pixels. rebuildChrome() subtracts the same sum when it works out the breadcrumb's width,
    // so the two must change together.
    topRow_.set_margin_start(static_cast<int>(in_.leadingInset + 12));
    topRow_.set_margin_top(8);
    topRow_.set_margin_end(12);
    topRow_.show();
    breadcrumbLine_.show();
    lineEntrance_ = std::make_unique<ChromeEntrance>(breadcrumbLine_);
    lineEntrance_->set_name("MapBreadcrumbLineEntrance");
    lineEntrance_->set_margin_start(12);
    lineEntrance_->set_margin_end(12);
    lineEntrance_->set_margin_top(4);
    lineEntrance_->set_no_show_all(true);  // shown only while the breadcrumb takes its own line
    top_.pack_start(topRow_, Gtk::PACK_SHRINK);
    top_.pack_start(*lineEntrance_, Gtk::PACK_SHRINK);
    top_.set_valign(Gtk::ALIGN_START);
    top_.show();
    add_overlay(top_);
    set_overlay_pass_through(top_, true);
    panelLayer_.set_halign(Gtk::ALIGN_END);
    panelLayer_.set_valign(Gtk::ALIGN_START);
    panelLayer_.set_margin_end(12);
    // A show_all() on an ancestor must not reveal the empty layer; rebuildChrome() alone decides
    // when it is visible.
    panelLayer_.set_no_show_all(true);
    add_overlay(panelLayer_);
    cardSlot_.set_valign(Gtk::ALIGN_END);
    cardSlot_.set_halign(Gtk::ALIGN_CENTER);
    cardSlot_.set_margin_bottom(10);
    cardSlot_.set_margin_start(10);
    cardSlot_.set_margin_end(10);
    add_overlay(cardSlot_);
    // Called directly rather than queued, so the first chrome is there when the constructor
    // returns. An idle rebuild queued earlier then finds an equal key and does nothing, unless
    // something has changed in between.
    rebuildChrome();
}

ConstellationMap::~ConstellationMap() {
    *alive_ = false;
    // Null for a passive map, which never added a provider.
    if (css_) {
        Gtk::StyleContext::remove_provider_for_screen(Gdk::Screen::get_default(), css_);
    }
    // The card goes before the canvas, because it was given the canvas as its backdrop. The canvas
    // is then taken out of the overlay before it is freed, and the model goes last.
    card_.reset();
    breadcrumb_.reset();
    panel_.reset();
    // The canvas reads the model until it goes.
    if (canvas_) {
        remove();
        canvas_.reset();
    }
    model_.reset();
}

// Replaces the data while the widget, its model and its canvas stay. The sprites' text is cleared
// before the new names and snapshot go in. The leading inset is fixed at construction and is
// passed on again unchanged.
void ConstellationMap::update(SnapshotPtr snapshot, std::map<std::int64_t, std::string> folderNames,
                              int hops) {
    in_.snapshot = std::move(snapshot);
    in_.hops = hops;
    canvas_->sprites().clearText();
    canvas_->setFolderNames(std::move(folderNames));
    model_->setInputs(in_.snapshot, hops, in_.leadingInset);
}

// Marks the model as finding for as long as the host's sheet is open, and updates the canvas clock
// at both ends so that it takes the new state into account. The host must call back even on
// dismissal, with no id, or the finding state stays set. An answer that comes after the map is
// destroyed is dropped.
void ConstellationMap::find() {
    if (!in_.onFind) {
        return;
    }
    model_->setFinding(true);
    canvas_->updateClock();
    std::weak_ptr<bool> alive = alive_;
    in_.onFind([this, alive](std::optional<std::int64_t> id) {
        if (!alive.lock()) {
            return;
        }
        model_->setFinding(false);
        canvas_->updateClock();
        model_->showFound(id);
    });
}

Gtk::Widget* ConstellationMap::selectionCard() {
    return card_.get();
}
Gtk::Widget* ConstellationMap::breadcrumb() {
    return breadcrumb_.get();
}
Gtk::Widget* ConstellationMap::panel() {
    return panel_.get();
}

// Brings the chrome in line with the model by replacing widgets rather than editing them, so
// pointers obtained from selectionCard(), breadcrumb() or panel() may dangle after any call. The
// rebuilding_ flag makes a nested call return at once, before it could free widgets that are still
// being set up.
void ConstellationMap::rebuildChrome() {
    if (in_.passive || rebuilding_) {
        return;
    }
    auto& m = *model_;
    const Size size = m.viewSize();
    const bool wide = chromeIsWide(size, in_.leadingInset);
    // Pans and frames change nothing here: rebuild only when what the chrome shows changed.
    std::string key = std::to_string(m.selectedId().value_or(-1)) + "|" +
                      std::to_string(m.highlightId().value_or(-1)) + "|" +
                      std::to_string(m.focus() ? m.focus()->focusId : -1) + "|" +
                      std::to_string(m.panelOpen()) + std::to_string(wide) +
                      std::to_string(m.hops()) + "|" +
                      std::to_string(reinterpret_cast<std::uintptr_t>(m.snapshot().get())) + "|" +
                      std::to_string(static_cast<int>(size.width)) + "x" +
                      std::to_string(static_cast<int>(size.height));
    // With nothing selected, the panel closed, a wide layout and 8 hops, the key starts
    // "-1|-1|-1|018|". The trail comes last, in order, so a changed trail counts even when the
    // focus is the same. Anything new that the chrome displays must be added to the key, or it
    // will not refresh.
    for (std::int64_t id : m.trail().ids()) {
        key += "," + std::to_string(id);
    }
    if (key == chromeKey_) {
        return;
    }
    chromeKey_ = key;
    rebuilding_ = true;
    keyButton_->setSelected(m.panelOpen());
    keyButton_->set_tooltip_text(m.panelOpen() ? "Hide map key and settings"
                                               : "Map key and settings");

    // Breadcrumb: only in focus mode with a trail.
    const auto trail = m.trail().ids();
    // The old breadcrumb may sit in either box, depending on the layout at the last rebuild, so
    // its actual parent is asked to remove it.
    if (breadcrumb_) {
        if (auto* parent = breadcrumb_->get_parent()) {
            parent->remove(*breadcrumb_);
        }
        breadcrumb_.reset();
    }
    if (m.focus() && !trail.empty()) {
        breadcrumb_ = std::make_unique<MapBreadcrumb>(
            trail, [this](std::int64_t id) { return model_->titleOf(id); },
            [this] { model_->exitFocus(); },
            [this](int step) { model_->trail().backTo(static_cast<std::size_t>(step)); });
        // The wide layout takes off the start margin, the end margin, 154 for the right column and
        // the row's spacing of 8. A view 1000 wide with an inset of 97 leaves 1000 - 109 - 12 -
        // 154 - 8 = 717. The narrow layout loses only its two margins of 12, so 400 leaves 376.
        // Results under 120 are raised to 120.
        const double width =
            wide ? size.width - (in_.leadingInset + 12) - 12 - 154 - 8 : size.width - 24;
        breadcrumb_->fitTo(std::max(120.0, width));
        breadcrumb_->set_halign(Gtk::ALIGN_START);
        breadcrumb_->show();
        (wide ? breadcrumbSlot_ : breadcrumbLine_).pack_start(*breadcrumb_, Gtk::PACK_SHRINK);
    }
    // The slot moved to the other place: the entrance there starts hidden, as a new one does.
    if (breadcrumbWide_ && *breadcrumbWide_ != wide) {
        (wide ? *slotEntrance_ : *lineEntrance_).restart();
    }
    // Empty until the first rebuild, so the first placement restarts no entrance; only a later
    // switch between wide and narrow does.
    breadcrumbWide_ = wide;
    lineEntrance_->set_visible(!wide);

    // Panel.
    if (panel_) {
        panelLayer_.remove(*panel_);
        panel_.reset();
    }
    if (m.panelOpen()) {
        // Its close button toggles the panel from inside its own click: the rebuild that
        // follows frees the button, so it runs after the click is done.
        panel_ = std::make_unique<MapPanel>(
            [this, alive = std::weak_ptr<bool>(alive_)] {
                Glib::signal_idle().connect_once([this, alive] {
                    // The panel may have been closed by other means before this idle call runs,
                    // and toggling then would open it again, hence the second look at panelOpen().
                    if (const auto live = alive.lock(); live && *live && model_->panelOpen()) {
                        model_->togglePanel();
                    }
                });
            },
            std::max(size.height - 150, 200.0),
            in_.onHopsChanged ? std::optional<int>(m.hops()) : std::nullopt, in_.onHopsChanged,
            m.focus().has_value());
        panel_->show();
        int minimum = 0;
        int natural = 0;
        // The panel hangs 10 pixels below the buttons: with a natural button height of 40, its top
        // margin is 8 + 40 + 10 = 58.
        buttonEntrance_->get_preferred_height(minimum, natural);
        panelLayer_.set_margin_top(topRow_.get_margin_top() + natural + 10);
        panelLayer_.pack_start(*panel_, Gtk::PACK_SHRINK);
    }
    panelLayer_.set_visible(panel_ != nullptr);

    // Selection card.
    if (card_) {
        cardSlot_.remove(*card_);
        card_.reset();
    }
    SelectionCardInputs card;
    const auto snap = m.snapshot();
    std::optional<std::int64_t> target;
    // Outside focus mode the card follows the selection. In focus mode it follows the highlight,
    // and the focused node when nothing is highlighted: focus 7 with highlight 9 shows 9, without
    // a highlight it shows 7. A highlighted id missing from the snapshot gives no card, not the
    // focused node's.
    if (!m.focus()) {
        if (m.selectedId()) {
            target = someId(snap, *m.selectedId());
        }
    } else {
        target = someId(snap, m.highlightId().value_or(m.focus()->focusId));
    }
    if (target) {
        const std::int64_t id = *target;
        const auto* node = snap->node(id);
        card.node = node;
        if (node->riverId) {
            if (auto it = in_.folderNames.find(*node->riverId); it != in_.folderNames.end()) {
                card.folderName = it->second;
            }
        }
        card.titleOf = [this](std::int64_t n) { return model_->titleOf(n); };
        // Looks the node up in the model's current snapshot at call time, so an id that is no
        // longer there falls back to the circle.
        card.iconOf = [this](std::int64_t n) {
            const auto* nd = model_->snapshot()->node(n);
            return nd ? nodeIcon(*nd) : StarIcon::circle;
        };
        card.onOpen = [this, id] {
            if (in_.onOpenNote) {
                in_.onOpenNote(id);
            }
        };
        card.touch = design::PointerModality::instance().isTouch();
        // Outside focus mode a neighbour tap moves the selection, and the focus action is offered
        // only for a node that has links. In focus mode a tap moves the highlight instead, the
        // neighbours are limited to linked members of the focus, and no clear action is set.
        if (!m.focus()) {
            card.neighborIds = m.neighboursOf(id);
            card.onNeighborTap = [this](std::int64_t n) { model_->select(n, model_->clock()); };
            if (m.hasLinks(id)) {
                card.onFocus = [this, id] { model_->trail().push(id); };
            }
            card.onClear = [this] { model_->select(std::nullopt, model_->clock()); };
        } else {
            const auto& f = *m.focus();
            // The centre is already the focus, so it gets no focus action; it shows the focus's
            // own totals and overflow note. Other members show their neighbour count from the
            // model.
            const bool centre = id == f.focusId;
            card.neighborIds = f.linkedMembers(id);
            card.onNeighborTap = [this](std::int64_t n) { model_->highlight(n); };
            if (!centre) {
                card.onFocus = [this, id] { model_->trail().push(id); };
            }
            card.linkCount =
                centre ? f.neighbourCount : static_cast<int>(m.neighboursOf(id).size());
            if (centre) {
                card.twoHopCount = f.furtherCount;
                card.overflowNote = overflowSentence(f);
            }
            if (const auto* member = f.member(id); member && member->parentId) {
                card.reachedThrough = m.titleOf(*member->parentId);
            }
        }
        card_ = std::make_unique<SelectionCard>(std::move(card));
        card_->setBackdrop(canvas_.get());
        // Twenty is the sum of the slot's side margins. A view 1000 wide gives the cap of 600, 400
        // gives 380, and a view narrower than 20 gives 0, never a negative request.
        card_->set_size_request(std::min(600, std::max(0, static_cast<int>(size.width) - 20)), -1);
        card_->set_border_width(12);
        card_->show();
        cardSlot_.pack_start(*card_, Gtk::PACK_EXPAND_WIDGET);
        cardSlot_.show();
    } else {
        cardSlot_.hide();
    }
    rebuilding_ = false;
}

}  // namespace kestrova::constellation
