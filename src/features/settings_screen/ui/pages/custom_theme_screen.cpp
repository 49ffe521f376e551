/*
 * Builds the theme page: a card that picks a theme family and its appearance, and under it a panel
 * for the background picture of the theme on screen. The page keeps almost no state of its own.
 * Controls write to the theme state or the settings repository, and the page listens to the theme
 * state, the custom themes and the settings row and rebuilds its whole body when one changes.
 * Rebuilds caused by changes run from an idle callback, so a handler never destroys the widget it
 * was called from. A picked file is read off the main thread and stored by a coroutine that can
 * outlast the page.
 */
#include "features/settings_screen/ui/pages/custom_theme_screen.h"

#include <gdkmm/pixbufloader.h>
#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/scale.h>
#include <gtkmm/separator.h>
#include <gtkmm/togglebutton.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/async/worker_pool.h"
#include "design/theme/app_theme_data.h"
#include "design/widgets/cairo_effects.h"
#include "design/widgets/theme_runtime.h"
#include "features/settings_screen/models/custom_theme_model.h"
#include "features/settings_screen/providers/custom_theme_repository.h"
#include "features/settings_screen/providers/settings_repository.h"
#include "features/settings_screen/ui/shell/settings_list.h"
#include "features/settings_screen/ui/shell/settings_state_views.h"

namespace kestrova::settings {

namespace {

using design::BaseThemeFamily;
using design::ProAppearance;

constexpr int kPageMaxWidth = 820;
constexpr int kPreviewHeight = 128;

// These words go into the widget names and the keys that choice() looks up, such as
// "theme-soft-light", so they are identifiers and not display text.
const char* familyName(BaseThemeFamily f) {
    return f == BaseThemeFamily::soft ? "soft" : "paper";
}

const char* appearanceName(ProAppearance a) {
    switch (a) {
        case ProAppearance::light:
            return "light";
        case ProAppearance::dark:
            return "dark";
        case ProAppearance::system:
            // Leaves the switch for the shared return below, which also covers a value outside the
            // enumerators.
            break;
    }
    return "system";
}

// The family's light and dark page with a dot of each accent.
class FamilySwatch : public Gtk::DrawingArea {
  public:
    explicit FamilySwatch(BaseThemeFamily family) : family_(family) { set_size_request(36, 36); }

  protected:
    // Draws a disc of radius 17 centred in the 36 by 36 area, one half at a time: x from 0 to 18
    // in the light theme, 18 to 36 in the dark one. The accent dots at x 11 and 25 lie 7 to either
    // side of the centre.
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const double r = 17;
        const auto light = design::buildAppThemeData(
            design::themeModeForFamily(family_, design::Brightness::light));
        const auto dark = design::buildAppThemeData(
            design::themeModeForFamily(family_, design::Brightness::dark));
        for (int half = 0; half < 2; ++half) {
            const auto& t = half == 0 ? light : dark;
            // Clips only ever shrink, so without the save and restore the second half would be cut
            // by the first one's rectangle and nothing of it would show.
            cr->save();
            cr->rectangle(half * 18.0, 0, 18, 36);
            cr->clip();
            cr->arc(18, 18, r, 0, 2 * M_PI);
            design::cairo::setColor(cr, t.scaffold);
            cr->fill();
            cr->arc(half == 0 ? 11 : 25, 18, 3, 0, 2 * M_PI);
            design::cairo::setColor(cr, t.scheme.primary);
            cr->fill();
            cr->restore();
        }
        // Drawn last and unclipped, so the outline runs over both halves and marks the disc even
        // where a page colour matches the card. With a line width of 1 it reaches 17.5 from the
        // centre and stays inside the area.
        cr->arc(18, 18, r, 0, 2 * M_PI);
        cr->set_source_rgba(0.5, 0.5, 0.5, 0.35);
        cr->set_line_width(1);
        cr->stroke();
        return true;
    }

  private:
    BaseThemeFamily family_;
};

// The background preview: the image scaled to cover at the opacity, or the theme's backdrop.
class BackgroundPreview : public Gtk::DrawingArea {
  public:
    BackgroundPreview(Glib::RefPtr<Gdk::Pixbuf> image, double opacity)
        : image_(std::move(image)), opacity_(std::clamp(opacity, 0.0, 1.0)) {
        set_size_request(-1, kPreviewHeight);
    }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const double w = get_allocated_width();
        const double h = get_allocated_height();
        // The rounded clip stays in force for everything below, so picture and tint both get the
        // corners.
        design::cairo::roundedRect(cr, 0, 0, w, h, 12);
        cr->clip();
        const auto& theme = design::ThemeRuntime::instance().drawn();
        design::cairo::setColor(cr, theme.scaffold);
        cr->paint();
        if (image_) {
            // The larger ratio makes the picture cover the area, and the overflow is cut evenly on
            // both sides. For an area of 600 by 128 and a picture of 300 by 200 the ratios are 2
            // and 0.64, so it is drawn at 600 by 400 and shifted up by 136.
            const double scale = std::max(w / image_->get_width(), h / image_->get_height());
            cr->save();
            cr->translate((w - image_->get_width() * scale) / 2,
                          (h - image_->get_height() * scale) / 2);
            cr->scale(scale, scale);
            Gdk::Cairo::set_source_pixbuf(cr, image_, 0, 0);
            cr->paint_with_alpha(opacity_);
            cr->restore();
        } else {
            // Stands in for the backdrop with the accent colour at two fifths of the opacity: 0.3
            // gives a tint of 0.12. A picture that could not be decoded ends here as well.
            design::cairo::setColor(cr, design::withOpacity(theme.scheme.primary, opacity_ * 0.4));
            cr->paint();
        }
        return true;
    }

  private:
    Glib::RefPtr<Gdk::Pixbuf> image_;
    double opacity_;
};

Glib::RefPtr<Gdk::Pixbuf> decode(const db::Blob& bytes) {
    try {
        auto loader = Gdk::PixbufLoader::create();
        loader->write(bytes.data(), bytes.size());
        // Closing ends the decoding and throws on cut-off data, so it comes before the picture is
        // taken.
        loader->close();
        return loader->get_pixbuf();
    } catch (const Glib::Error&) {
        return {};  // not an image we can show: the panel still offers to change it
    }
}

// Runs on the main thread except for the file read. The arguments are taken by value because they
// must live in the coroutine across its waits. The page is a plain pointer and may be used only
// right after checking that alive has not expired.
Task<void> storeImage(std::shared_ptr<SettingsHost> host, std::weak_ptr<bool> alive,
                      Gtk::Widget* page, std::string path, StoredThemeMode mode) {
    // The overload with an error code turns a vanished or unreadable file into a toast instead of
    // an exception.
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) {
        if (!alive.expired() && host->toast) {
            host->toast(*page, pickerErrorMessage(error.message()), true);
        }
        co_return;
    }
    // Checked before a byte is read: a huge pick is refused unread.
    if (size >= static_cast<std::uintmax_t>(kBackgroundImageLimitBytes)) {
        if (!alive.expired() && host->confirmFileSize) {
            auto asking = host->confirmFileSize(*page, static_cast<std::int64_t>(size));
            co_await std::move(asking);
        }
        co_return;
    }
    // From here to the return to the main thread no widget and no provider may be touched.
    co_await onWorker();
    db::Blob bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    co_await onMain();
    // A file that could not be opened also arrives as no bytes. It is dropped here, so that an
    // empty picture does not replace the stored one.
    if (alive.expired() || bytes.empty()) {
        co_return;
    }
    // The page is not told of the result directly: the stored row changes, the watched row
    // follows, and that schedules the rebuild.
    auto storing = host->container->read(settingsRepositoryProvider)
                       ->setBackgroundImage(mode, std::move(bytes));
    co_await std::move(storing);
}

}  // namespace

CustomThemeScreen::CustomThemeScreen(std::shared_ptr<SettingsHost> host,
                                     std::function<void()> goToSettings)
    : SettingsPageFrame("Theme", std::move(goToSettings), kPageMaxWidth), host_(std::move(host)) {
    set_name(kName);
    ProviderContainer& c = *host_->container;
    // One callback serves both providers and ignores the value it is given, because rebuild()
    // reads the current values itself.
    auto schedule = [this](const auto&) { scheduleRebuild(); };
    subscriptions_.push_back(c.listen(customThemesProvider, schedule));
    subscriptions_.push_back(c.listen(userSettingsProvider, schedule));
    if (design::ThemeState* state = host_->themeState ? host_->themeState() : nullptr) {
        themeListener_ = state->addListener([this] { scheduleRebuild(); });
    }
    // The first build is done at once, so the page has content before any listener fires.
    rebuild();
}

CustomThemeScreen::~CustomThemeScreen() {
    *alive_ = false;
    // The idle callback holds a plain pointer to this page, so it must not run after the
    // destructor. The theme state's listener is removed below for the same reason.
    pending_.disconnect();
    if (design::ThemeState* state = host_->themeState ? host_->themeState() : nullptr) {
        state->removeListener(themeListener_);
    }
}

// The theme actually seen, which decides whose background the panel edits. Without a theme state
// it falls back to the dark soft theme.
design::AppThemeMode CustomThemeScreen::modeInForce() const {
    design::ThemeState* state = host_->themeState ? host_->themeState() : nullptr;
    if (state == nullptr) {
        return design::AppThemeMode::softDark;
    }
    // Following the desktop, the family's member of the desktop's brightness is on screen.
    const auto desktop = host_->platformBrightness ? host_->platformBrightness() : std::nullopt;
    // A desktop that does not report its brightness counts as light.
    return state->shownMode(desktop.value_or(design::Brightness::light));
}

// Merges any number of changes into one rebuild: a click on a theme choice can arrive both through
// the theme listener and from the click handler, and the second call finds the first still
// pending. Returning false removes the idle source, which ends the connection and lets the next
// change schedule again.
void CustomThemeScreen::scheduleRebuild() {
    if (!pending_.connected()) {
        pending_ = Glib::signal_idle().connect([this] {
            rebuild();
            return false;
        });
    }
}

// Null while the themes are loading or have failed, since no buttons exist then. The pointer is
// good only until the next rebuild.
Gtk::ToggleButton* CustomThemeScreen::choice(const std::string& key) const {
    for (const auto& [k, button] : choices_) {
        if (k == key) {
            return button;
        }
    }
    return nullptr;
}

void CustomThemeScreen::rebuild() {
    for (Gtk::Widget* child : body().get_children()) {
        body().remove(*child);
    }
    // These are plain pointers to buttons that went away with the old content, so they are cleared
    // before any return below.
    choices_.clear();
    panelShown_ = false;
    ProviderContainer& c = *host_->container;
    const auto themes = c.read(customThemesProvider);
    if (themes.hasError()) {
        body().pack_start(
            *Gtk::make_managed<SettingsErrorView>("Couldn't load custom themes",
                                                  [&c] { c.invalidate(customThemesProvider); }),
            Gtk::PACK_SHRINK);
        return;
    }
    if (!themes.hasValue()) {
        body().pack_start(*Gtk::make_managed<SettingsLoadingView>(), Gtk::PACK_SHRINK);
        return;
    }
    addFamilies();
    const StoredThemeMode inForce = storedThemeModeOf(modeInForce());
    // Kept for takePickedFile, which is given a path but no mode.
    pickingFor_ = inForce;
    // The pro theme has no background slot, so a panel for it could store nothing.
    if (inForce != StoredThemeMode::pro) {
        body().pack_start(*makeSettingsHeading("Background image"), Gtk::PACK_SHRINK);
        addBackgroundPanel(inForce);
    }
    body().show_all();
}

void CustomThemeScreen::addFamilies() {
    design::ThemeState* state = host_->themeState ? host_->themeState() : nullptr;
    const auto row = host_->container->read(userSettingsProvider);
    // Stays false while the settings row is loading, has failed or does not exist yet.
    bool customActive = false;
    if (const auto* value = row.valueOrNull(); value != nullptr && value->has_value()) {
        customActive = customThemeIdFromName((*value)->themeName).has_value();
    }
    // With no theme state the mode is passed as none, so the fallback of modeInForce() is not
    // taken for the user's choice.
    const FamilySelection selected =
        familySelection(state ? std::optional(modeInForce()) : std::nullopt,
                        state != nullptr && state->followsSystem(), customActive);
    auto* card = Gtk::make_managed<SettingsCard>();
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    card->add(*column);
    struct Family {
        BaseThemeFamily family;
        const char* title;
        const char* subtitle;
    };
    const Family families[] = {
        {BaseThemeFamily::soft, "Soft", "A warm white page, or black at night"},
        {BaseThemeFamily::paper, "Paper", "Ink on paper, or soft ink on grey"},
    };
    for (const Family& f : families) {
        if (f.family == BaseThemeFamily::paper) {
            column->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
        }
        auto* rowBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
        rowBox->set_name(std::string("theme-family-") + familyName(f.family));
        rowBox->set_margin_start(16);
        rowBox->set_margin_end(16);
        rowBox->set_margin_top(14);
        rowBox->set_margin_bottom(14);
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        line->pack_start(*Gtk::make_managed<FamilySwatch>(f.family), Gtk::PACK_SHRINK);
        auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        auto* title = Gtk::make_managed<Gtk::Label>();
        title->set_markup(std::string("<b>") + f.title + "</b>");
        title->set_xalign(0);
        auto* subtitle = Gtk::make_managed<Gtk::Label>(f.subtitle);
        subtitle->set_xalign(0);
        subtitle->set_opacity(0.6);
        text->pack_start(*title, Gtk::PACK_SHRINK);
        text->pack_start(*subtitle, Gtk::PACK_SHRINK);
        line->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
        rowBox->pack_start(*line, Gtk::PACK_SHRINK);
        auto* choices = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        choices->set_homogeneous(true);
        struct Choice {
            ProAppearance appearance;
            const char* label;
            const char* icon;
        };
        const Choice list[] = {
            {ProAppearance::light, "Light", "weather-clear-symbolic"},
            {ProAppearance::dark, "Dark", "weather-clear-night-symbolic"},
            {ProAppearance::system, "Device", "display-brightness-symbolic"},
        };
        for (const Choice& ch : list) {
            auto* button = Gtk::make_managed<Gtk::ToggleButton>();
            auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
            auto* icon = Gtk::make_managed<Gtk::Image>();
            icon->set_from_icon_name(ch.icon, Gtk::ICON_SIZE_BUTTON);
            inner->pack_start(*icon, Gtk::PACK_SHRINK);
            auto* label = Gtk::make_managed<Gtk::Label>(ch.label);
            label->set_ellipsize(Pango::ELLIPSIZE_END);
            inner->pack_start(*label, Gtk::PACK_SHRINK);
            inner->set_halign(Gtk::ALIGN_CENTER);
            button->add(*inner);
            const bool isSelected =
                selected.family == f.family && selected.appearance == ch.appearance;
            // Must come before the handler is connected: in GTK 3, activating a toggle button in
            // code also emits clicked, which would pick the theme anew and schedule another
            // rebuild from within this one.
            button->set_active(isSelected);
            if (isSelected) {
                button->get_style_context()->add_class("suggested-action");
            }
            const std::string key =
                std::string("theme-") + familyName(f.family) + "-" + appearanceName(ch.appearance);
            button->set_name(key);
            button->signal_clicked().connect([this, family = f.family, appearance = ch.appearance] {
                // Looked up at the time of the click and not captured, so the handler does not
                // depend on the state seen while building.
                design::ThemeState* s = host_->themeState ? host_->themeState() : nullptr;
                if (s != nullptr) {
                    s->pickFamily(
                        family, appearance,
                        host_->platformBrightness ? host_->platformBrightness() : std::nullopt);
                }
                // Needed even when the pick changes nothing: clicking the selected button switches
                // it off, and only a rebuild sets it back on.
                scheduleRebuild();
            });
            choices->pack_start(*button, Gtk::PACK_EXPAND_WIDGET);
            choices_.emplace_back(key, button);
        }
        rowBox->pack_start(*choices, Gtk::PACK_SHRINK);
        column->pack_start(*rowBox, Gtk::PACK_SHRINK);
    }
    body().pack_start(*card, Gtk::PACK_SHRINK);
}

void CustomThemeScreen::addBackgroundPanel(StoredThemeMode mode) {
    // Set before the row is examined, so it is also true while the panel shows only an error or a
    // loading view.
    panelShown_ = true;
    const auto row = host_->container->read(userSettingsProvider);
    auto* card = Gtk::make_managed<SettingsCard>();
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column->set_margin_start(16);
    column->set_margin_end(16);
    column->set_margin_top(14);
    column->set_margin_bottom(14);
    card->add(*column);
    // The card is placed first, so each early return below leaves its message inside it.
    body().pack_start(*card, Gtk::PACK_SHRINK);
    if (row.hasError()) {
        // The error is held as an exception pointer, so its text can be had only by throwing it
        // again. Something that is not a std::exception keeps this wording.
        std::string detail = "unknown error";
        try {
            std::rethrow_exception(row.error());
        } catch (const std::exception& e) {
            detail = e.what();
        } catch (...) {
        }
        column->pack_start(
            *Gtk::make_managed<Gtk::Label>("Unable to load background settings: " + detail),
            Gtk::PACK_SHRINK);
        return;
    }
    if (!row.hasValue()) {
        column->pack_start(*Gtk::make_managed<SettingsLoadingView>(), Gtk::PACK_SHRINK);
        return;
    }
    // There are two levels of absence: the provider has a value here, but that value is empty
    // while the table has no row. The panel then shows no picture and an opacity of 0.3, and the
    // row is created by the first change.
    const std::optional<db::UserSetting>& settings = row.value();
    const std::optional<db::Blob> image =
        settings ? backgroundImageOf(*settings, mode) : std::nullopt;
    const double opacity = settings ? backgroundOpacityOf(*settings, mode) : 0.3;
    auto* forLine = Gtk::make_managed<Gtk::Label>("For " + builtInThemeTitle(mode));
    forLine->set_xalign(0);
    column->pack_start(*forLine, Gtk::PACK_SHRINK);
    // Opacity means something only with a picture or a backdrop to apply it to, so this also
    // decides whether the slider appears. A stored picture that cannot be decoded still counts.
    const bool preview = image.has_value() || themeHasBackdrop(mode);
    if (preview) {
        column->pack_start(*Gtk::make_managed<BackgroundPreview>(
                               image ? decode(*image) : Glib::RefPtr<Gdk::Pixbuf>(), opacity),
                           Gtk::PACK_SHRINK);
    }
    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* upload = Gtk::make_managed<Gtk::Button>(image ? "Change image" : "Upload image");
    upload->set_image_from_icon_name("document-open-symbolic", Gtk::ICON_SIZE_BUTTON);
    upload->set_always_show_image(true);
    upload->get_style_context()->add_class("suggested-action");
    upload->signal_clicked().connect([this, mode] { pickImage(mode); });
    buttons->pack_start(*upload, Gtk::PACK_SHRINK);
    if (image) {
        auto* remove = Gtk::make_managed<Gtk::Button>("Remove");
        remove->set_image_from_icon_name("user-trash-symbolic", Gtk::ICON_SIZE_BUTTON);
        remove->set_always_show_image(true);
        remove->get_style_context()->add_class("destructive-action");
        // Stores an empty picture; the button itself disappears with the rebuild that the changed
        // row brings.
        remove->signal_clicked().connect([this, mode] {
            spawn(host_->container->read(settingsRepositoryProvider)
                      ->setBackgroundImage(mode, std::nullopt),
                  "background remove");
        });
        buttons->pack_start(*remove, Gtk::PACK_SHRINK);
    }
    column->pack_start(*buttons, Gtk::PACK_SHRINK);
    if (preview) {
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* slider = Gtk::make_managed<Gtk::Scale>(Gtk::ORIENTATION_HORIZONTAL);
        slider->set_range(0, 1);
        slider->set_increments(0.05, 0.05);
        slider->set_round_digits(2);
        slider->set_draw_value(false);
        // Set before the handler below is connected, so building the panel does not write the
        // opacity back. The clamp keeps a stored value outside 0 to 1 within the slider's range.
        slider->set_value(std::clamp(opacity, 0.0, 1.0));
        slider->set_name("background-opacity");
        auto* percent = Gtk::make_managed<Gtk::Label>();
        percent->set_markup("<b>" + opacityPercent(opacity) + "</b>");
        // Runs for each movement and starts a write each time without waiting for it. A position
        // of 0.337 becomes 6.74, rounds to 7 and is stored as 0.35; further movement within the
        // same step is skipped by the repository as no change.
        slider->signal_value_changed().connect([this, slider, percent, mode] {
            // Snapped to the twenty steps of 0.05.
            const double value = std::round(slider->get_value() * 20) / 20;
            percent->set_markup("<b>" + opacityPercent(value) + "</b>");
            spawn(host_->container->read(settingsRepositoryProvider)
                      ->setBackgroundOpacity(mode, value),
                  "background opacity");
        });
        line->pack_start(*slider, Gtk::PACK_EXPAND_WIDGET);
        line->pack_end(*percent, Gtk::PACK_SHRINK);
        column->pack_start(*line, Gtk::PACK_SHRINK);
    }
}

void CustomThemeScreen::pickImage(StoredThemeMode mode) {
    pickingFor_ = mode;
    auto* top = dynamic_cast<Gtk::Window*>(get_toplevel());
    // Held in a member because the dialog is shown without blocking and has to outlive this call.
    chooser_ = Gtk::FileChooserNative::create("Choose a background image",
                                              Gtk::FILE_CHOOSER_ACTION_OPEN, "Open", "Cancel");
    if (top != nullptr) {
        chooser_->set_transient_for(*top);
    }
    auto filter = Gtk::FileFilter::create();
    filter->set_name("Images");
    // File patterns are case-sensitive, so each extension is added in lower and upper case; a
    // mixed spelling does not match.
    for (const char* ext : kImageExtensions) {
        filter->add_pattern(std::string("*.") + ext);
        filter->add_pattern("*." + Glib::ustring(ext).uppercase());
    }
    chooser_->add_filter(filter);
    chooser_->set_select_multiple(false);
    chooser_->signal_response().connect([this](int response) {
        // Cancelling or closing the dialog leaves the stored picture as it was.
        if (response == Gtk::RESPONSE_ACCEPT) {
            takePickedFile(chooser_->get_filename());
        }
        chooser_.reset();
    });
    chooser_->show();
}

void CustomThemeScreen::takePickedFile(const std::string& path) {
    // The chooser gives an empty name when the choice has no local path, and there is then nothing
    // to read.
    if (path.empty()) {
        return;
    }
    // Hands over shared ownership of the host but only a weak hold on the page, so a slow read
    // does not keep a closed page alive.
    spawn(storeImage(host_, alive_, this, path, pickingFor_), "background image");
}

}  // namespace kestrova::settings
