/*
 * Builds the "General" page from two providers, the user preferences and the advanced view
 * settings, and from friendship levels supplied by the host. The page never edits its widgets to
 * follow a change: a control starts a write through a preference controller, the provider then
 * notifies, and an idle callback clears the body and builds it again from the current values. Raw
 * pointers to switches and to the companions control therefore last only until the next rebuild.
 * The free functions above the class map a stored colour to its name and a bat and cat pair to a
 * segment index.
 */
#include "features/settings_screen/ui/pages/user_preferences_screen.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/colorchooserdialog.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>

#include "design/color.h"
#include "design/widgets/cairo_effects.h"
#include "features/settings_screen/providers/preference_controllers.h"
#include "features/settings_screen/ui/shell/segmented_choice.h"
#include "features/settings_screen/ui/shell/setting_writes.h"
#include "features/settings_screen/ui/shell/settings_list.h"
#include "features/settings_screen/ui/shell/settings_state_views.h"

namespace kestrova::settings {

namespace {

// The colour the chooser opens on when none is stored yet. It is only a starting point and is not
// saved unless the user confirms it.
constexpr ArgbColor kDialogDefaultColour = 0xFFFF8A3D;
// Used for the two colour cards while fun is off. The companions card dims to 0.55 instead.
constexpr double kDisabledOpacity = 0.38;

// The swatch: a dark gradient tinted by the colour, a small light dot in the middle.
class BatColourSwatch : public Gtk::DrawingArea {
  public:
    // A `colour` without a value draws the neutral left-to-right gradient with an amber dot.
    // `selected` only changes the ring.
    BatColourSwatch(std::optional<ArgbColor> colour, int size, bool selected)
        : colour_(colour), selected_(selected) {
        set_size_request(size, size);
    }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        // The smaller side is the diameter, so the swatch stays round when its parent gives it
        // more room one way. The circle is centred on s / 2 from the top left corner, not on the
        // middle of the allocation.
        const double s = std::min(get_allocated_width(), get_allocated_height());
        constexpr design::Argb kDark = 0xFF15111C;
        Cairo::RefPtr<Cairo::LinearGradient> fill;
        if (colour_) {
            fill = Cairo::LinearGradient::create(0, 0, s, s);
            const auto a = design::toRgba(design::lerpColor(kDark, *colour_, 0.7));
            fill->add_color_stop_rgba(0, a.r, a.g, a.b, 1);
            fill->add_color_stop_rgba(1, 0x15 / 255.0, 0x11 / 255.0, 0x1C / 255.0, 1);
        } else {
            fill = Cairo::LinearGradient::create(0, 0, s, 0);
            fill->add_color_stop_rgba(0, 0x15 / 255.0, 0x11 / 255.0, 0x1C / 255.0, 1);
            fill->add_color_stop_rgba(1, 0x4A / 255.0, 0x3D / 255.0, 0x5C / 255.0, 1);
        }
        // The radius stops 1 pixel short of the edge to leave room for the ring. At s = 22 the
        // radius is 10, and the selected ring, 2 wide, reaches 1 further to 11, exactly the edge.
        cr->arc(s / 2, s / 2, s / 2 - 1, 0, 2 * M_PI);
        cr->set_source(fill);
        // The path is kept, since the ring below strokes the same circle.
        cr->fill_preserve();
        if (selected_) {
            cr->set_source_rgba(0.55, 0.75, 1, 1);
            cr->set_line_width(2);
        } else {
            cr->set_source_rgba(1, 1, 1, 0.25);
            cr->set_line_width(1);
        }
        cr->stroke();
        const design::Argb dot =
            colour_ ? design::lerpColor(*colour_, 0xFFFFFFFF, 0.35) : design::Argb{0xFFFFC46B};
        // The stroke above has cleared the path, so this arc starts a new one. At s = 22 the dot's
        // radius is about 2 pixels.
        cr->arc(s / 2, s / 2, s * 0.09, 0, 2 * M_PI);
        design::cairo::setColor(cr, dot);
        cr->fill();
        return true;
    }

  private:
    std::optional<ArgbColor> colour_;
    bool selected_;
};

// The platform colour chooser stands in for the festive colour dialog until it lands.
void chooseColour(Gtk::Widget& context, const std::string& title, std::optional<ArgbColor> initial,
                  std::function<void(ArgbColor)> chosen) {
    // The cast gives null while the widget is not inside a window. The dialog then opens without a
    // parent.
    auto* top = dynamic_cast<Gtk::Window*>(context.get_toplevel());
    Gtk::ColorChooserDialog dialog(title);
    if (top != nullptr) {
        dialog.set_transient_for(*top);
    }
    // Only opaque colours are offered, which matches the fixed alpha of 255 given to the result
    // below.
    dialog.set_use_alpha(false);
    const auto c = design::toRgba(initial.value_or(kDialogDefaultColour));
    Gdk::RGBA rgba;
    rgba.set_rgba(c.r, c.g, c.b, 1);
    dialog.set_rgba(rgba);
    // run() blocks in a nested main loop, so an idle rebuild of the page can happen while the
    // dialog is open. Nothing after this line uses `context` for that reason. Any answer but OK
    // leaves the setting as it was, because `chosen` is not called.
    if (dialog.run() == Gtk::RESPONSE_OK) {
        const Gdk::RGBA picked = dialog.get_rgba();
        // The channels come as 0 to 1. Adding 0.5 before the cast rounds to the nearest step
        // instead of cutting down: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5, cut to 255.
        chosen(design::fromArgb(255, static_cast<int>(picked.get_red() * 255 + 0.5),
                                static_cast<int>(picked.get_green() * 255 + 0.5),
                                static_cast<int>(picked.get_blue() * 255 + 0.5)));
    }
}

// The label is managed, so the container it is packed into owns it and callers must not delete it.
Gtk::Label* muted(const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->get_style_context()->add_class("dim-label");
    return label;
}

}  // namespace

// Built once on the first call and shared after that, so the reference stays valid for the whole
// run. The order here is the order of the swatches on the page.
const std::vector<NamedColour>& batColourChoices() {
    static const std::vector<NamedColour> choices{
        {"Classic", std::nullopt}, {"Pumpkin", 0xFFFF8A3D}, {"Violet", 0xFFB69BF6},
        {"Mint", 0xFF8CF0C5},      {"Rose", 0xFFFF7FAE},    {"Sky", 0xFF5EA5E8},
        {"Gold", 0xFFFFD28A},
    };
    return choices;
}

// The match is exact, alpha included: 0xFFFF8A3D gives "Pumpkin", while 0xFFFF8A3E gives "Custom".
// An empty optional equals only another empty one, which is how no colour finds "Classic".
std::string batColourName(std::optional<ArgbColor> colour) {
    for (const NamedColour& choice : batColourChoices()) {
        if (choice.colour == colour) {
            return choice.name;
        }
    }
    return "Custom";
}

// Bat counts 1 and cat counts 2, so both give 3 and neither gives 0. The numbers are positions in
// the segment list of addCompanions, whose callback turns them back into a pair. All three places
// must change together.
int companionSegment(bool batShown, bool catShown) {
    return batShown ? (catShown ? 3 : 1) : (catShown ? 2 : 0);
}

// Listens to both providers before the first build. That build runs directly, so the page has
// content as soon as it exists, while later changes go through scheduleRebuild.
UserPreferencesScreen::UserPreferencesScreen(std::shared_ptr<SettingsHost> host,
                                             std::function<void()> goToSettings)
    : SettingsPageFrame("General", std::move(goToSettings)), host_(std::move(host)) {
    set_name(kName);
    ProviderContainer& c = *host_->container;
    auto schedule = [this](const auto&) { scheduleRebuild(); };
    subscriptions_.push_back(c.listen(userPreferencesProvider, schedule));
    subscriptions_.push_back(c.listen(advancedViewsSettingsProvider, schedule));
    rebuild();
}

// The idle callback holds a plain `this`, so one still waiting must not run after the page is
// gone.
UserPreferencesScreen::~UserPreferencesScreen() {
    pending_.disconnect();
}

void UserPreferencesScreen::scheduleRebuild() {
    // A switch's own change rebuilds the page: never inside its signal.
    if (!pending_.connected()) {
        // Returning false removes the callback after one run, which also lets the next change
        // queue a new one. Several changes before it runs end in a single rebuild that reads the
        // latest values.
        pending_ = Glib::signal_idle().connect([this] {
            rebuild();
            return false;
        });
    }
}

// Searches by the visible title, so renaming a switch changes what callers must pass. The pointer
// must not be kept across a rebuild.
SettingsSwitchRow* UserPreferencesScreen::switchRow(const std::string& title) const {
    for (SettingsSwitchRow* row : switches_) {
        if (row->title() == title) {
            return row;
        }
    }
    return nullptr;
}

// Cards that are not switches, such as "Companions" or "Bat colour", are found through
// `rowTitles_`, where each one enters its title as it is built.
bool UserPreferencesScreen::showsRow(const std::string& title) const {
    return switchRow(title) != nullptr ||
           std::find(rowTitles_.begin(), rowTitles_.end(), title) != rowTitles_.end();
}

// Starts from an empty body each time and ends early with an error or loading view when the user
// preferences have no usable value. The advanced view settings do not hold the page back: without
// them only their own switches are disabled.
void UserPreferencesScreen::rebuild() {
    // get_children returns a list of its own, so removing children during the loop does not
    // disturb it.
    for (Gtk::Widget* child : body().get_children()) {
        body().remove(*child);
    }
    // These point at rows of the old page. They are cleared before the early returns below, so the
    // lookups give null while the error or loading view shows.
    switches_.clear();
    rowTitles_.clear();
    companions_ = nullptr;
    ProviderContainer& c = *host_->container;
    const auto prefs = c.read(userPreferencesProvider);
    // The error is tested before the value, so a failed read shows the retry view even if an
    // earlier value were still held.
    if (prefs.hasError()) {
        body().pack_start(
            *Gtk::make_managed<SettingsErrorView>("Couldn't load these settings",
                                                  [&c] { c.invalidate(userPreferencesProvider); }),
            Gtk::PACK_SHRINK);
        return;
    }
    if (!prefs.hasValue()) {
        body().pack_start(*Gtk::make_managed<SettingsLoadingView>(), Gtk::PACK_SHRINK);
        return;
    }
    const UserPreferences& p = prefs.value();
    const auto views = c.read(advancedViewsSettingsProvider);
    // Null until the advanced view settings have loaded, and also when they could not be read.
    const AdvancedViewsSettings* v = views.valueOrNull();
    // Without a host callback both companions count as level 0.
    const auto [batLevel, catLevel] =
        host_->friendshipLevels ? host_->friendshipLevels() : std::pair<int, int>{0, 0};
    // The notifiers are looked up when a switch is used, not when the row is built, so a write
    // goes to the one current at that time.
    auto controller = [&c] { return c.notifier(userPreferencesProvider); };
    auto advanced = [&c] { return c.notifier(advancedViewsSettingsProvider); };
    const auto host = host_;
    // `into` is the page body for "Fun" and the Labs column for the rest. Recording the row in
    // `switches_` is what lets switchRow find it.
    auto addSwitch = [this](Gtk::Box& into, const std::string& title, const std::string& subtitle,
                            bool value, std::function<void(bool)> onToggled, bool enabled = true) {
        auto* row =
            Gtk::make_managed<SettingsSwitchRow>(title, subtitle, value, std::move(onToggled));
        row->control().set_sensitive(enabled);
        into.pack_start(*row, Gtk::PACK_SHRINK);
        switches_.push_back(row);
    };

    addSwitch(body(), "Fun", "Seasonal surprises and a little mischief.", p.fun,
              [host, controller](bool on) { runSettingWrite(host, controller()->setFun(on)); });
    addCompanions(p, batLevel, catLevel);

    body().pack_start(*makeSettingsHeading("Friendship"), Gtk::PACK_SHRINK);
    for (const bool bat : {true, false}) {
        const int level = bat ? batLevel : catLevel;
        // The host may have no card factory, or its factory may return null. Both end in the plain
        // text card, for example "Bat friendship: 2 of 3 hearts."
        std::unique_ptr<Gtk::Widget> card =
            host_->friendshipCard ? host_->friendshipCard(bat, level) : nullptr;
        if (!card) {
            auto* plain = Gtk::make_managed<SettingsCard>();
            auto* text = muted(std::string(bat ? "Bat" : "Cat") +
                               " friendship: " + std::to_string(level) + " of 3 hearts.");
            text->set_margin_start(16);
            text->set_margin_end(16);
            text->set_margin_top(12);
            text->set_margin_bottom(12);
            plain->add(*text);
            body().pack_start(*plain, Gtk::PACK_SHRINK);
        } else {
            // The card is handed to its container. The unique_ptr has to release it, or the widget
            // would be deleted twice.
            body().pack_start(*Gtk::manage(card.release()), Gtk::PACK_SHRINK);
        }
    }
    // The stored wish alone is not enough: the friendship level must be reached too, as in
    // addCompanions. Fun does not matter here, since the card stays visible and is only greyed out
    // when fun is off.
    if (p.alwaysShowBat && batLevel >= kBefriendedLevel) {
        addBatColour(p);
    }
    if (p.showCat && catLevel >= kBefriendedLevel) {
        addCatCoat(p);
    }

    body().pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    body().pack_start(*makeSettingsHeading("Labs"), Gtk::PACK_SHRINK);
    body().pack_start(*muted("Early features. Each is off until you switch it on."),
                      Gtk::PACK_SHRINK);
    auto* labs = Gtk::make_managed<SettingsCard>();
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    labs->add(*column);
    // Guards each read of `v` below through the short circuit in `viewsReady && v->...`. Until the
    // settings arrive the three switches show off and take no input, so nobody can write over a
    // value not yet known.
    const bool viewsReady = v != nullptr;
    addSwitch(
        *column, "Tasks in the header", "Adds the Tasks shortcut to the header.",
        viewsReady && v->showTasks,
        [host, advanced](bool on) { runSettingWrite(host, advanced()->setShowTasks(on)); },
        viewsReady);
    addSwitch(
        *column, "Calendar in the header", "Adds the Calendar shortcut to the header.",
        viewsReady && v->showCalendar,
        [host, advanced](bool on) { runSettingWrite(host, advanced()->setShowCalendar(on)); },
        viewsReady);
    addSwitch(
        *column, "Star map", "Your notes as a sky you can explore.", viewsReady && v->showStarMap,
        [host, advanced](bool on) { runSettingWrite(host, advanced()->setShowStarMap(on)); },
        viewsReady);
    // Shown only while "Star map" is on. Flipping that switch notifies the page, and the rebuild
    // adds or drops this row. Its own value lives in the user preferences, not in the advanced
    // view settings.
    if (viewsReady && v->showStarMap) {
        addSwitch(*column, "Star map on the home screen",
                  "Shows your notes as a sky behind the home screen in dark themes.",
                  p.showHomeStarMap, [host, controller](bool on) {
                      runSettingWrite(host, controller()->setShowHomeStarMap(on));
                  });
    }
    // This switch and "Recaps" read the user preferences, which are loaded by this point, so they
    // need no `viewsReady`.
    addSwitch(*column, "Food nutrition",
              "Lets Sarvo look up foods in the Indian food table (IFCT 2017).", p.labsFoodNutrition,
              [host, controller](bool on) {
                  runSettingWrite(host, controller()->setLabsFoodNutrition(on));
              });
    addSwitch(*column, "Recaps", "Adds daily and monthly snapshots of your writing to Settings.",
              p.labsRecaps, [host, controller](bool on) {
                  runSettingWrite(host, controller()->setLabsRecaps(on));
              });
    body().pack_start(*labs, Gtk::PACK_SHRINK);
    // GTK 3 widgets start hidden, so the new rows need this to appear.
    body().show_all();
}

// Needs the levels already read by rebuild. Sets `companions_`, so it must run after rebuild has
// reset that pointer.
void UserPreferencesScreen::addCompanions(const UserPreferences& p, int batLevel, int catLevel) {
    const bool batFriend = batLevel >= kBefriendedLevel;
    const bool catFriend = catLevel >= kBefriendedLevel;
    // A companion counts as shown only when it is both wanted and befriended. With both stored as
    // on but only the cat befriended, the pair is (false, true) and the control shows segment 2,
    // "Cat".
    const bool batShown = p.alwaysShowBat && batFriend;
    const bool catShown = p.showCat && catFriend;
    auto* card = Gtk::make_managed<SettingsCard>();
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    column->set_margin_start(16);
    column->set_margin_end(16);
    column->set_margin_top(12);
    column->set_margin_bottom(12);
    auto* title = Gtk::make_managed<Gtk::Label>("Companions");
    title->set_xalign(0);
    column->pack_start(*title, Gtk::PACK_SHRINK);
    column->pack_start(
        *muted(
            "Bats drop by, cats settle in. Feed them, make friends, and click for a little fun."),
        Gtk::PACK_SHRINK);
    ProviderContainer& c = *host_->container;
    const auto host = host_;
    // A companion not befriended yet is disabled with a lock, and "Both" needs the two of them.
    // While fun is off, segment 0 is only displayed: building the control does not call back, so
    // the stored pair survives until fun returns.
    companions_ = Gtk::make_managed<SegmentedChoice>(
        std::vector<SegmentedChoice::Segment>{
            {.label = "Off"},
            {.label = "Bat", .enabled = batFriend, .locked = !batFriend},
            {.label = "Cat", .enabled = catFriend, .locked = !catFriend},
            {.label = "Both", .enabled = batFriend && catFriend},
        },
        p.fun ? companionSegment(batShown, catShown) : 0, [host, &c](int index) {
            // Undoes companionSegment: 0 gives (false, false), 1 gives (true, false), 2 gives
            // (false, true) and 3 gives (true, true). The two flags go out in one write.
            runSettingWrite(
                host, c.notifier(userPreferencesProvider)
                          ->setCompanions(index == 1 || index == 3, index == 2 || index == 3));
        });
    // While fun is off the control shows "Off" and takes no input.
    companions_->set_sensitive(p.fun);
    column->pack_start(*companions_, Gtk::PACK_SHRINK);
    card->add(*column);
    card->set_opacity(p.fun ? 1.0 : 0.55);
    rowTitles_.emplace_back("Companions");
    body().pack_start(*card, Gtk::PACK_SHRINK);
}

// Called by rebuild only for a bat that is shown and befriended. The card offers the fixed choices
// and a free colour, and both go through the same setter.
void UserPreferencesScreen::addBatColour(const UserPreferences& p) {
    ProviderContainer& c = *host_->container;
    const auto host = host_;
    auto* card = Gtk::make_managed<SettingsCard>();
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    column->set_margin_start(16);
    column->set_margin_end(16);
    column->set_margin_top(12);
    column->set_margin_bottom(12);
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* title = Gtk::make_managed<Gtk::Label>("Bat colour");
    title->set_xalign(0);
    text->pack_start(*title, Gtk::PACK_SHRINK);
    text->pack_start(*muted(batColourName(p.batColor)), Gtk::PACK_SHRINK);
    header->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    header->pack_end(*Gtk::make_managed<BatColourSwatch>(p.batColor, 26, false), Gtk::PACK_SHRINK);
    column->pack_start(*header, Gtk::PACK_SHRINK);
    auto* swatches = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    // The ring compares optionals, so "Classic" is ringed when no colour is stored, and a custom
    // colour leaves every swatch without a ring.
    for (const NamedColour& choice : batColourChoices()) {
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->set_relief(Gtk::RELIEF_NONE);
        button->set_tooltip_text(choice.name);
        button->add(
            *Gtk::make_managed<BatColourSwatch>(choice.colour, 22, choice.colour == p.batColor));
        // The colour is copied into the handler. For "Classic" it is empty, so the click writes no
        // colour.
        button->signal_clicked().connect([host, &c, colour = choice.colour] {
            runSettingWrite(host, c.notifier(userPreferencesProvider)->setBatColor(colour));
        });
        swatches->pack_start(*button, Gtk::PACK_SHRINK);
    }
    auto* custom = Gtk::make_managed<Gtk::Button>("Custom…");
    // `current` is the colour at build time. A stored change rebuilds the page and with it this
    // button, so the dialog opens on the latest one.
    custom->signal_clicked().connect([this, host, &c, current = p.batColor] {
        chooseColour(*this, "Bat colour", current, [host, &c](ArgbColor colour) {
            runSettingWrite(host, c.notifier(userPreferencesProvider)->setBatColor(colour));
        });
    });
    swatches->pack_start(*custom, Gtk::PACK_SHRINK);
    column->pack_start(*swatches, Gtk::PACK_SHRINK);
    card->add(*column);
    // With fun off the whole card stops taking input but still shows the chosen colour.
    card->set_sensitive(p.fun);
    card->set_opacity(p.fun ? 1.0 : kDisabledOpacity);
    rowTitles_.emplace_back("Bat colour");
    body().pack_start(*card, Gtk::PACK_SHRINK);
}

// The cat's counterpart of addBatColour, with named coats as toggle buttons in place of swatches.
void UserPreferencesScreen::addCatCoat(const UserPreferences& p) {
    ProviderContainer& c = *host_->container;
    const auto host = host_;
    // A custom colour means no coat is selected.
    std::optional<CatSkin> selected;
    // A custom colour wins when both a colour and a coat are stored.
    if (!p.catColor && p.catSkin) {
        selected = *p.catSkin;
    }
    auto* card = Gtk::make_managed<SettingsCard>();
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    column->set_margin_start(16);
    column->set_margin_end(16);
    column->set_margin_top(12);
    column->set_margin_bottom(12);
    auto* title = Gtk::make_managed<Gtk::Label>("Cat");
    title->set_xalign(0);
    column->pack_start(*title, Gtk::PACK_SHRINK);
    column->pack_start(
        *muted(selected ? std::string(catSkinLabel(*selected)) : std::string("Custom colour")),
        Gtk::PACK_SHRINK);
    auto* coats = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    for (CatSkin skin : {CatSkin::black, CatSkin::ginger, CatSkin::patches, CatSkin::curly}) {
        auto* button = Gtk::make_managed<Gtk::ToggleButton>(std::string(catSkinLabel(skin)));
        // The state is set before the handler is connected. In GTK 3 set_active also emits
        // "clicked" when it changes the state, so the other order would start a write each time
        // the page is built.
        button->set_active(selected.has_value() && *selected == skin);
        button->set_tooltip_text(std::string(catSkinLabel(skin)));
        button->signal_clicked().connect([host, &c, skin] {
            runSettingWrite(host, c.notifier(userPreferencesProvider)->setCatSkin(skin));
        });
        coats->pack_start(*button, Gtk::PACK_SHRINK);
    }
    auto* custom = Gtk::make_managed<Gtk::Button>("Custom…");
    custom->signal_clicked().connect([this, host, &c, current = p.catColor] {
        // With no custom colour stored, `current` is empty and the dialog opens on the default
        // colour.
        chooseColour(*this, "Cat colour", current, [host, &c](ArgbColor colour) {
            runSettingWrite(host, c.notifier(userPreferencesProvider)->setCatColor(colour));
        });
    });
    coats->pack_start(*custom, Gtk::PACK_SHRINK);
    column->pack_start(*coats, Gtk::PACK_SHRINK);
    card->add(*column);
    card->set_sensitive(p.fun);
    card->set_opacity(p.fun ? 1.0 : kDisabledOpacity);
    rowTitles_.emplace_back("Cat");
    body().pack_start(*card, Gtk::PACK_SHRINK);
}

}  // namespace kestrova::settings
