/*
 * Renders the design components in real GTK and checks their pixels, their state under reduced
 * motion and the way theme and density follow their surroundings. Most tests go through one
 * fixture, which skips them without a display. GTK's settings and ThemeRuntime are shared by the
 * whole process, so a test applies the mode it needs before building widgets, and one that turns
 * animations on turns them off again. Tests that depend on timers or desktop signals run a main
 * loop for a fixed time; the others read the state right after the call.
 */
#include <gtest/gtest.h>
#include "support/test_paths.h"

#include <giomm/settings.h>
#include <giomm/settingsschemasource.h>
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/settings.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "design/theme/theme_backgrounds.h"
#include "design/theme/theme_css.h"
#include "design/widgets/chrome_widgets.h"
#include "design/widgets/contextual_action_widgets.h"
#include "design/widgets/marks.h"
#include "design/widgets/prism_controls.h"
#include "design/widgets/prism_painters.h"
#include "design/widgets/prism_refract_line.h"
#include "design/widgets/surfaces.h"
#include "design/widgets/theme_runtime.h"
#include "design/widgets/theme_session.h"
#include "gallery_support.h"

namespace kestrova::design {
namespace {

namespace fs = std::filesystem;
using gallery::render;

constexpr AppThemeMode kModes[] = {AppThemeMode::softWhite, AppThemeMode::softDark,
                                   AppThemeMode::softClassicLight, AppThemeMode::softClassicDark};

// A skip in SetUp keeps the test body from running, so the tests below may use GTK without
// checking for a display themselves.
class DesignGallery : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!gallery::initGtk()) {
            GTEST_SKIP() << "no display";
        }
    }
};

// A drawing area that runs one painter.
class PainterView : public Gtk::DrawingArea {
  public:
    using Paint = std::function<void(const Cairo::RefPtr<Cairo::Context>&, double, double)>;
    // The size is only a minimum request; the painter is handed the size really allocated, read
    // afresh at each draw.
    PainterView(int w, int h, Paint paint) : paint_(std::move(paint)) { set_size_request(w, h); }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        paint_(cr, get_allocated_width(), get_allocated_height());
        return true;
    }

  private:
    Paint paint_;
};

// Every component on one page, on the theme's backdrop.
struct GalleryPage {
    // The other members have their own initialisers, so each widget exists by the time the body
    // wires them together. The containers refer to widgets held here, so the page has to outlive
    // any render of its background.
    explicit GalleryPage(AppThemeMode mode) : background(mode) {
        column.set_margin_start(16);
        column.set_margin_top(16);
        background.add(column);
        auto row = [this](std::vector<Gtk::Widget*> items) {
            // The boxes live behind unique_ptr, so growing the vector never moves a box that is
            // already packed. The reference itself points into the vector and is good only until
            // the next row is added.
            auto& box =
                rows.emplace_back(std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16));
            for (auto* w : items) {
                w->set_valign(Gtk::ALIGN_CENTER);
                box->pack_start(*w, Gtk::PACK_SHRINK);
            }
            column.pack_start(*box, Gtk::PACK_SHRINK);
        };
        // A button without a handler counts as disabled, which is how its neighbour gets that
        // look. The sweep needs the handler too: with animations off it then rests at 0.5 instead
        // of 0.
        primed.setOnPressed([] {});
        primed.setSweeping(true);
        row({&ring, pill.get(), &primed, &disabled});
        row({&refract, &ember});
        anodized.set_size_request(160, 56);
        anodizedText.set_markup("<span foreground='#F3EDE2'>Anodized</span>");
        anodized.add(anodizedText);
        aurora.set_size_request(220, 64);
        aurora.add(auroraText);
        glass.add(glassText);
        texture.add(textureText);
        row({&anodized, &aurora, &glass, &flame, &absorb, &ruror, &texture});

        pin.setOnPressed([] {});
        pin.setSelected(true);
        archive.setOnPressed([] {});
        archive.setIconGradient(Gradient{{0, 0xFF5EA5E8}, {1, 0xFFFFB4C8}});
        grid.setActions({&pin, &archive, &trash, &share});
        // The panel gets plain pointers to header and footer. They and the grid are declared
        // before it, so they are destroyed after it.
        panel = std::make_unique<AppContextualMenuPanel>(std::vector<Gtk::Widget*>{&header}, grid,
                                                         &footer);
        panel->set_size_request(380, -1);
        row({panel.get()});

        back.setOnPressed([] {});
        search.setOnPressed([] {});
        settings.setOnPressed([] {});
        settings.setSelected(true);
        floating = std::make_unique<AppTransparentIconButtonRow>(
            std::vector<AppTransparentIconButton*>{&home, &fit, &key}, true);
        home.setOnPressed([] {});
        fit.setOnPressed([] {});
        plain = std::make_unique<AppTransparentIconButtonRow>(
            std::vector<AppTransparentIconButton*>{&back, &search, &settings}, false);
        row({plain.get(), floating.get(), &noteLabel, &noteDot});
        appBar.setTitle(appTitle);
        appBar.addAction(barAction);
        barAction.setOnPressed([] {});
        appBar.set_size_request(400, -1);
        row({&appBar, &settle});
    }

    AppGradientBackground background;
    Gtk::Box column{Gtk::ORIENTATION_VERTICAL, 14};
    std::vector<std::unique_ptr<Gtk::Box>> rows;
    PrismRing ring;
    std::unique_ptr<PrismStatusPill> pill = PrismStatusPill::closing();
    PrismActionButton primed{"Accept and continue"};
    PrismActionButton disabled{"Disabled"};
    PrismRefractLine refract{"Reading three notes about the garden plan"};
    PrismRefractLine ember{"Warming up", PrismRefractPalette::ember, true};
    AnodizedSurface anodized{18, Insets{14, 13, 12, 14}};
    Gtk::Label anodizedText;
    AuroraCard aurora{1.0};
    Gtk::Label auroraText{"Insight: weekly themes"};
    GlassContainer glass{8};
    Gtk::Label glassText{"Glass panel"};
    RurorIcon ruror{AppIcon::chat, 20};
    ThemedSurfaceTexture texture{0xFF7AA8FF, 8};
    Gtk::Label textureText{"Page"};
    // The phase is a constant 0.3, so the flame is the same in each frame. The painter asks
    // ThemeRuntime for the theme while drawing, not when the page is built, so the runtime must
    // already hold the page's mode.
    PainterView flame{26, 26, [](auto cr, double w, double h) {
                          painters::prismFlame(cr, w, h, 0.3,
                                               ThemeRuntime::instance().drawn().isDark());
                      }};
    PainterView absorb{160, 40, [](auto cr, double w, double h) {
                           painters::prismAbsorbDispersion(
                               cr, w, h, 0.7, ThemeRuntime::instance().drawn().scheme.brightness);
                       }};
    AppContextualActionButton pin{AppIcon::pin, "Pin", 0xFF3557A0};
    AppContextualActionButton archive{AppIcon::archive, "Archive", 0xFF397D73};
    AppContextualActionButton trash{AppIcon::trash, "Delete", 0xFFE06666};
    AppContextualActionButton share{AppIcon::share, "Share", 0xFFD1702C};
    AppContextualActionGrid grid;
    Gtk::Label header{"Garden plan"};
    Gtk::Label footer{"Edited today"};
    std::unique_ptr<AppContextualMenuPanel> panel;
    AppTransparentIconButton back{AppIcon::back, "Back", "Back"};
    AppTransparentIconButton search{AppIcon::search, "Search", "Search"};
    AppTransparentIconButton settings{AppIcon::settings, "Settings", "Settings"};
    AppTransparentIconButton home{AppIcon::home, "Home", "Home"};
    AppTransparentIconButton fit{AppIcon::fitMap, "Fit map", "Fit map"};
    AppTransparentIconButton key{AppIcon::mapKey, "Map key", "Map key"};
    std::unique_ptr<AppTransparentIconButtonRow> plain;
    std::unique_ptr<AppTransparentIconButtonRow> floating;
    Gtk::Label noteLabel{"Private note"};
    SensitiveDot noteDot{std::nullopt, std::nullopt, std::string(kSensitiveDotLabel)};
    TranslucentAppBar appBar;
    Gtk::Label appTitle{"Home"};
    AppTransparentIconButton barAction{AppIcon::add, "New note", "New note"};
    PrismTextSettle settle{"Settled folder name", TextSpec{15, 600}, 0xFF888888};
};

TEST_F(DesignGallery, EveryComponentInEachTheme) {
    for (AppThemeMode mode : kModes) {
        // Comes before the page is built and without animation, so the colours drawn are the
        // mode's own from the first frame and not a blend with the mode of the previous round.
        ThemeRuntime::instance().apply(mode, /*animate=*/false);
        GalleryPage page(mode);
        auto shot = render(page.background, 900, 560);
        ASSERT_TRUE(shot) << toString(mode);
        const fs::path path =
            gallery::saveArtifact(shot, "gallery-" + std::string(themeModeName(mode)));
        EXPECT_TRUE(fs::exists(path));
        // The page stands on the mode's flat backdrop with the default overlay.
        const Argb backdrop = alphaBlend(backdropOverlayColor(mode, kDefaultBackgroundOpacity),
                                         flatBackdropColor(mode));
        // The last pixel of a 900 by 560 image. The components are packed from the top left, which
        // leaves this corner to the backdrop.
        const Argb corner = gallery::pixelAt(shot, 899, 559);
        // The four shifts cover blue, green, red and alpha, so a corner that is not as opaque as
        // the expected colour fails too. Each may be off by 2 steps of 255.
        for (int shift = 0; shift < 32; shift += 8) {
            EXPECT_NEAR(int((corner >> shift) & 0xFF), int((backdrop >> shift) & 0xFF), 2)
                << toString(mode);
        }
    }
}

// Drawn components whose geometry is fixed, at rest (reduced motion), against stored images.
TEST_F(DesignGallery, GoldenImagesOfFixedGeometry) {
    // Only the presence of the variable counts: setting it to 0 also rewrites the stored images.
    const bool update = std::getenv("KESTROVA_UPDATE_GOLDEN") != nullptr;
    for (AppThemeMode mode : {AppThemeMode::softDark, AppThemeMode::softWhite}) {
        ThemeRuntime::instance().apply(mode, false);
        PrismRing ring;
        AppContextualActionButton selected{AppIcon::pin, "", 0xFF3557A0, 68};
        selected.setOnPressed([] {});
        // With animations off the selection ring is complete at once, so the image shows its end
        // state and not some moment on the way.
        selected.setSelected(true);
        AppContextualActionButton plain{AppIcon::pin, "", 0xFF3557A0, 72};
        plain.setOnPressed([] {});
        AuroraCard aurora{1.0};
        aurora.set_size_request(200, 60);
        AnodizedSurface anodized{20};
        anodized.set_size_request(120, 48);
        SensitiveDot dot{std::nullopt, 20.0};
        // The context is doubled and the size halved to match: in a 26 by 26 view the facet is
        // painted as 13 by 13 and still fills the view.
        PainterView facet{26, 26, [](auto cr, double w, double h) {
                              cr->scale(2, 2);
                              painters::prismFacet(cr, w / 2, h / 2, 0.7, true,
                                                   PrismRefractPalette::prism);
                          }};
        // Declared after the widgets it holds, so at the end of each round the box is destroyed
        // before them.
        Gtk::Box box(Gtk::ORIENTATION_HORIZONTAL, 12);
        box.set_margin_start(40);
        box.set_margin_top(40);
        for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&ring, &selected, &plain, &aurora,
                                                                  &anodized, &dot, &facet}) {
            // Keeps each component at its own height; the default would stretch them all to the
            // tallest in the row and change the fixed geometry.
            w->set_valign(Gtk::ALIGN_START);
            box.pack_start(*w, Gtk::PACK_SHRINK);
        }
        auto shot = render(box, 680, 160);
        ASSERT_TRUE(shot);
        const std::string name = "fixed-" + std::string(themeModeName(mode));
        // Saved before any comparison, so a failing run still leaves its picture to look at beside
        // the stored one.
        gallery::saveArtifact(shot, name);
        const fs::path golden = fs::path(KESTROVA_GOLDEN_DIR) / (name + ".png");
        // In update mode the new image becomes the reference and nothing is compared, so such a
        // run passes whatever the components look like.
        if (update) {
            shot->save(golden.string(), "png");
            continue;
        }
        // An ASSERT leaves the whole test, so if the first mode has no stored image the second is
        // not rendered at all.
        ASSERT_TRUE(fs::exists(golden)) << golden << " (set KESTROVA_UPDATE_GOLDEN=1 to write it)";
        const gallery::ImageDiff diff =
            gallery::compare(shot, Gdk::Pixbuf::create_from_file(golden.string()), 24);
        // Needed beside the fraction, which is 0 when the sizes differ. At 680 by 160 there are
        // 108800 pixels, so at most 1087 may be off by more than 24 in some channel.
        EXPECT_TRUE(diff.sameSize);
        EXPECT_LT(diff.differingFraction, 0.01) << name << " max delta " << diff.maxChannelDelta;
    }
}

TEST_F(DesignGallery, ThemeCssOfEveryModeLoadsIntoGtk) {
    for (AppThemeMode mode : kModes) {
        auto provider = Gtk::CssProvider::create();
        // GTK reports a parse error by throwing, so this catches CSS it can't read. The provider
        // is never attached to a screen and leaves the look of the other tests alone.
        EXPECT_NO_THROW(provider->load_from_data(themeCss(buildAppThemeData(mode))))
            << toString(mode);
    }
}

TEST_F(DesignGallery, ThemeChangeSwapsAtOnceAndAnimatesDrawnColours) {
    ThemeRuntime& rt = ThemeRuntime::instance();
    // A settled dark theme to start from: without it drawn and target might already agree on the
    // light surface, and the check for movement below would fail.
    rt.apply(AppThemeMode::softDark, false);
    auto settings = Gtk::Settings::get_default();
    // initGtk turned animations off for the process, so the fade has to be allowed before the
    // change that should play it.
    settings->property_gtk_enable_animations() = true;
    rt.apply(AppThemeMode::softWhite, true);
    EXPECT_EQ(rt.target().mode, AppThemeMode::softWhite);
    EXPECT_NE(rt.drawn().scheme.surface, rt.target().scheme.surface);  // still moving
    auto loop = Glib::MainLoop::create();
    // The fade advances only while a main loop runs. 400 ms has to cover all of it, so a longer
    // fade needs a longer wait here.
    Glib::signal_timeout().connect_once([&] { loop->quit(); }, 400);
    loop->run();
    EXPECT_EQ(rt.drawn(), rt.target());
    // Later tests count on reduced motion. The checks above are EXPECTs, which don't return early,
    // so this line is reached even when one fails.
    settings->property_gtk_enable_animations() = false;
}

TEST_F(DesignGallery, PrismButtonTapRulesAndSweepUnderReducedMotion) {
    PrismActionButton button("Go");
    int taps = 0;
    // Asked for while there is no handler, the sweep stays at 0 but is remembered: setting a
    // handler below brings it to 0.5 without a second call, and taking the handler away returns it
    // to 0.
    button.setSweeping(true);
    button.tap();  // disabled: nothing
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(button.sweepValue(), 0.0);
    button.setOnPressed([&] { ++taps; });
    EXPECT_EQ(button.sweepValue(), 0.5);  // reduced motion: a still wash across the middle
    button.tap();
    EXPECT_EQ(taps, 1);  // at once, before the blink ends
    button.setOnPressed({});
    EXPECT_EQ(button.sweepValue(), 0.0);
}

TEST_F(DesignGallery, RefractLineRestsAndCrossFadesOnlyOnNewText) {
    PrismRefractLine line("Thinking");
    EXPECT_EQ(line.loopValue(), kRefractRestingValue);
    // Setting the same text again must not start a fade, so callers may repeat setText freely. A
    // real change does fade, even with animations off.
    line.setText("Thinking");
    EXPECT_FALSE(line.crossFading());
    line.setText("Searching notes");
    EXPECT_TRUE(line.crossFading());
}

TEST_F(DesignGallery, ContextualSelectionUnderReducedMotionCompletesAtOnce) {
    AppContextualActionButton b(AppIcon::pin, "Pin", 0xFF3557A0);
    b.setSelected(true);
    EXPECT_EQ(b.ringValue(), 1.0);
    b.setSelected(false);
    EXPECT_EQ(b.ringValue(), 0.0);
    // GTK gives a hidden widget a preferred width of 0, so the button has to be visible before it
    // is measured.
    b.show();
    int w = 0, n = 0;
    b.get_preferred_width(w, n);
    EXPECT_EQ(w, 80);  // outside any grid
}

TEST_F(DesignGallery, SettleDoesNotPlayUnderReducedMotion) {
    PrismTextSettle settle("Name", TextSpec{}, 0xFF000000);
    // Read straight after the key is set, with no main loop in between, so an effect that had
    // started would still be seen.
    settle.setSettleKey(std::string("1"));
    EXPECT_FALSE(settle.settling());
}

// The shown theme follows the desktop's dark setting while the follow flag is on.
TEST_F(DesignGallery, SessionFollowsTheSystemDarkSetting) {
    auto source = Gio::SettingsSchemaSource::get_default();
    // Gio::Settings::create aborts the whole process when the schema is not installed, so it is
    // looked up first, parent sources included.
    if (!source || !source->lookup("org.gnome.desktop.interface", true)) {
        GTEST_SKIP() << "no desktop interface schema";
    }
    auto desktop = Gio::Settings::create("org.gnome.desktop.interface");
    desktop->set_string("color-scheme", "prefer-light");
    // The session needs a port to write the theme name to; this one drops it. It is declared
    // before the session and so outlives it.
    struct NoSettings : ThemeSettingsPort {
        void setThemeName(const std::string&) override {}
    } settingsPort;
    auto session = startThemeSession(nullptr, settingsPort);  // no store: follow flag on
    EXPECT_TRUE(session->state().followsSystem());
    // Changes to the desktop setting reach the session through the main loop, so each change is
    // followed by 300 ms of it before the mode is read.
    auto spin = [] {
        auto loop = Glib::MainLoop::create();
        Glib::signal_timeout().connect_once([&] { loop->quit(); }, 300);
        loop->run();
    };
    spin();
    // The key now says light, so any other answer means the session takes its brightness from
    // elsewhere, and changing the key would prove nothing.
    if (session->appearance().brightness() != Brightness::light) {
        GTEST_SKIP() << "the desktop portal answers for this session";
    }
    EXPECT_EQ(ThemeRuntime::instance().mode(), AppThemeMode::softWhite);
    desktop->set_string("color-scheme", "prefer-dark");
    spin();
    EXPECT_EQ(ThemeRuntime::instance().mode(), AppThemeMode::softDark);
    // With the flag off, the desktop goes back to light while dark is shown. A session that still
    // followed would switch to softWhite, so staying on softDark proves the flag is obeyed.
    session->state().setFollowsSystem(false);
    desktop->set_string("color-scheme", "prefer-light");
    spin();
    EXPECT_EQ(ThemeRuntime::instance().mode(), AppThemeMode::softDark);
    desktop->reset("color-scheme");
}

TEST_F(DesignGallery, HostViewIsTheDensityHostAndFeedsPointerModality) {
    Gtk::Label frame("frame");
    AppHostView host(frame);
    int changes = 0;
    host.signalDensityChanged().connect([&](AppDensity) { ++changes; });
    // 599 and 600 sit on either side of the density limit: below 600 wide is touch, from 600 on is
    // pointer. The same host can be shown twice because render takes it out of its window again.
    render(host, 599, 900);
    EXPECT_EQ(host.density(), AppDensity::touch);
    render(host, 600, 900);
    EXPECT_EQ(host.density(), AppDensity::pointer);
    // A lower bound, as the host may signal more often than once per render.
    EXPECT_GE(changes, 2);

    struct Case {
        GdkInputSource source;
        PointerDeviceKind kind;
    };
    for (const Case& c : {Case{GDK_SOURCE_TOUCHSCREEN, PointerDeviceKind::touch},
                          Case{GDK_SOURCE_PEN, PointerDeviceKind::stylus},
                          Case{GDK_SOURCE_ERASER, PointerDeviceKind::invertedStylus},
                          Case{GDK_SOURCE_MOUSE, PointerDeviceKind::mouse},
                          Case{GDK_SOURCE_TOUCHPAD, PointerDeviceKind::trackpad},
                          Case{GDK_SOURCE_KEYBOARD, PointerDeviceKind::unknown}}) {
        EXPECT_EQ(pointerDeviceKindOf(c.source), c.kind) << c.source;
    }
    EXPECT_EQ(pointerEventKindOf(GDK_BUTTON_PRESS), PointerEventKind::down);
    // Plain motion maps to hover: the function sees only the event type, not whether a button is
    // held.
    EXPECT_EQ(pointerEventKindOf(GDK_MOTION_NOTIFY), PointerEventKind::hover);
    EXPECT_EQ(pointerEventKindOf(GDK_KEY_PRESS), PointerEventKind::other);
}

// The box reads the desktop's animation setting at each press.
TEST_F(DesignGallery, PressableDimsUnderTheDesktopsReducedMotion) {
    Gtk::Button child("Row");
    PressableBox box;
    box.add(child);
    // The press is handed in directly, so no window or real event is needed. With animations off
    // it shows as opacity 0.72 while the scale stays at 1, and the release restores full opacity
    // at once.
    box.pointerDown(10, 10);
    EXPECT_DOUBLE_EQ(box.state().opacity(), 0.72);
    EXPECT_DOUBLE_EQ(box.state().scale(), 1.0);
    box.pointerUp();
    EXPECT_DOUBLE_EQ(box.state().opacity(), 1.0);
}

// Plain value mapping that needs no display, hence no fixture. A desktop with no preference (0 or
// "default") gives an empty result rather than light, so the caller can tell the two apart.
TEST(SystemAppearanceValues, PortalAndGSettingsSpellings) {
    EXPECT_EQ(SystemAppearance::fromPortalValue(1), Brightness::dark);
    EXPECT_EQ(SystemAppearance::fromPortalValue(2), Brightness::light);
    EXPECT_FALSE(SystemAppearance::fromPortalValue(0).has_value());
    EXPECT_EQ(SystemAppearance::fromGSettingsValue("prefer-dark"), Brightness::dark);
    EXPECT_FALSE(SystemAppearance::fromGSettingsValue("default").has_value());
}

}  // namespace
}  // namespace kestrova::design
