/*
 * Renders the shell's widgets off screen to images. One test builds a page holding the widgets in
 * fixed states, draws it once per theme and saves each picture under the theme's name, checking
 * only that the picture exists. The other draws the loader alone and probes single pixels to pin
 * down where its strokes lie. States that normally pass by in an animation are frozen, either by
 * painting at a fixed cycle position or by advancing a widget a set time before the shot.
 */
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <memory>
#include <string>
#include <vector>

#include "app/widgets/app_header_actions.h"
#include "app/widgets/email_copy_button.h"
#include "app/widgets/max_width_alert_dialog.h"
#include "design/theme/app_theme_mode.h"
#include "design/widgets/app_state_views.h"
#include "design/widgets/kestrova_loader.h"
#include "design/widgets/loader_levels.h"
#include "design/widgets/navigation_link_card.h"
#include "design/widgets/sleek_task_checkbox.h"
#include "design/widgets/surfaces.h"
#include "widget_test_support.h"

namespace kestrova::app {
namespace {

using design::SleekTaskCheckbox;
using design::gallery::pixelAt;
using design::gallery::render;
using design::gallery::saveArtifact;

class ShellGallery : public testing::WidgetTest {};

// The loader at fixed levels (the painter alone), for the frames animation would pass through.
class LoaderFrame : public Gtk::DrawingArea {
  public:
    // The painter works on a 48 by 48 area, so the size request keeps the widget from being given
    // less than the drawing needs.
    LoaderFrame(double v, design::Argb color) : v_(v), color_(color) { set_size_request(48, 48); }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        // The level is worked out from the stored v on each draw, with no clock involved, so
        // repeated draws show the same frame.
        design::paintKestrovaLoader(cr, 48, 48, color_, design::loaderLevels(v_, false));
        return true;
    }

  private:
    double v_;
    design::Argb color_;
};

// Every shell view on one page over the theme's backdrop.
struct ShellPage {
    // The body runs after all members are built, so it can pack widgets that are declared further
    // down. The page owns them as members or through unique_ptr, and the containers only refer to
    // them.
    explicit ShellPage(design::AppThemeMode mode) : background(mode) {
        column.set_margin_start(16);
        column.set_margin_top(16);
        column.set_margin_end(16);
        background.add(column);

        // The explicit return type matters: plain auto would try to return the box by value, and
        // widgets can't be copied.
        auto row = [this]() -> Gtk::Box& {
            auto& box =
                rows.emplace_back(std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16));
            column.pack_start(*box, Gtk::PACK_SHRINK);
            return *box;
        };
        Gtk::Box& loaders = row();
        loaders.pack_start(stillLoader, Gtk::PACK_SHRINK);
        for (double v : {0.0, 0.25, 0.5, 0.75}) {
            // The vector may move its pointers as it grows, but each frame stays at its own heap
            // address, so references already handed to the container remain valid.
            auto& frame = frames.emplace_back(std::make_unique<LoaderFrame>(v, 0xFF8FB4FF));
            loaders.pack_start(*frame, Gtk::PACK_SHRINK);
        }
        for (auto* box : {&unchecked, &checked, &midCheck, &hoverless}) {
            box->set_valign(Gtk::ALIGN_CENTER);
            loaders.pack_start(*box, Gtk::PACK_SHRINK);
        }
        // The checkbox was built unchecked because only a change of value starts the animation;
        // one created checked shows its finished mark at once. Stopping at 160 ms, before the 360
        // ms by which the mark is complete, leaves it partly drawn.
        midCheck.update({.value = true, .color = 0xFF4FC3A1, .size = 24});
        midCheck.advance(0.16);
        emailRow.pack_start(emailText, Gtk::PACK_SHRINK);
        emailRow.pack_start(copyButton, Gtk::PACK_SHRINK);
        loaders.pack_start(emailRow, Gtk::PACK_SHRINK);

        Gtk::Box& lists = row();
        // This box lives in rows for ownership only. It is packed into the lists row below, not
        // into the column as row() would do.
        Gtk::Box& right =
            *rows.emplace_back(std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12));
        right.pack_start(card, Gtk::PACK_SHRINK);
        dialogBody.setMessage("this file won't be synced, it's too large for your current plan");
        dialogBody.addAction(
            "OK", [] {}, true);
        // The dialog's content is shown here without its window, so its width limit is set by
        // hand.
        dialogBody.setMaxWidth(380);
        right.pack_start(dialogBody, Gtk::PACK_SHRINK);
        right.pack_start(header, Gtk::PACK_SHRINK);
        lists.pack_start(right, Gtk::PACK_EXPAND_WIDGET);

        Gtk::Box& states = row();
        // Gives the loading and error views equal widths whatever their content asks for.
        states.set_homogeneous(true);
        states.pack_start(loading, Gtk::PACK_EXPAND_WIDGET);
        states.pack_start(error, Gtk::PACK_EXPAND_WIDGET);
    }

    design::AppGradientBackground background;
    Gtk::Box column{Gtk::ORIENTATION_VERTICAL, 20};
    std::vector<std::unique_ptr<Gtk::Box>> rows;
    // With a full start the first frame has every stroke at level 1, whether or not animations are
    // enabled.
    design::KestrovaLoader stillLoader{48, std::nullopt, true};
    std::vector<std::unique_ptr<LoaderFrame>> frames;
    SleekTaskCheckbox unchecked{{.value = false, .color = 0xFF6C8CFF, .size = 24}};
    SleekTaskCheckbox checked{{.value = true, .color = 0xFF6C8CFF, .size = 24}};
    SleekTaskCheckbox midCheck{{.value = false, .color = 0xFF4FC3A1, .size = 24}};
    SleekTaskCheckbox hoverless{{.value = true,
                                 .color = 0xFFFFB74D,
                                 .size = 10,
                                 .borderRadius = 3,
                                 .borderWidth = 1,
                                 .enableHover = false,
                                 .overflow = 4}};
    Gtk::Box emailRow{Gtk::ORIENTATION_HORIZONTAL, 2};
    Gtk::Label emailText{"ana@example.com"};
    EmailCopyButton copyButton{"ana@example.com"};
    design::NavigationLinkCard card{"text-x-generic-symbolic", "Legal information",
                                    "Terms, privacy and data processing", [] {}};
    AlertDialogBody dialogBody{"File Too Large"};
    // The environment names only tasks and calendar, so the other fields keep their defaults,
    // which include being signed out. The row therefore ends with the sync invitation.
    AppHeaderActions header{AppHeaderActionsConfig::settings(), {.readEnvironment = [] {
                                return AppHeaderEnvironment{.showTasks = true,
                                                            .showCalendar = true};
                            }}};
    design::AppLoadingState loading;
    design::AppErrorState error{"Couldn't load settings",
                                std::string("Something interrupted loading."), [] {}};
};

TEST_F(ShellGallery, EveryViewInEveryTheme) {
    for (auto mode :
         {design::AppThemeMode::softWhite, design::AppThemeMode::softDark,
          design::AppThemeMode::softClassicLight, design::AppThemeMode::softClassicDark}) {
        // The theme is switched before the page is built, and each mode gets a new page, so no
        // widget carries state over from the previous mode.
        design::ThemeRuntime::instance().apply(mode, false);
        ShellPage page(mode);
        auto shot = render(page.background, 980, 620);
        ASSERT_TRUE(shot);
        const auto path =
            saveArtifact(shot, "shell-views-" + std::string(design::themeModeName(mode)));
        EXPECT_TRUE(std::filesystem::exists(path));
        page.background.remove();
    }
}

TEST_F(ShellGallery, LoaderMarkGeometry) {
    // Reduced motion: every stroke at full strength and height, white on black.
    Gtk::Box box;
    design::KestrovaLoader loader(48, design::kWhite);
    auto css = Gtk::CssProvider::create();
    css->load_from_data("box { background: black; }");
    // The provider is attached to this box's own style context, so other widgets keep their look.
    // Application priority ranks above the theme, which would otherwise decide the background.
    box.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    box.pack_start(loader, Gtk::PACK_SHRINK);
    // The image is exactly the loader's size, so the probe coordinates below are also coordinates
    // within the mark.
    auto shot = render(box, 48, 48);
    ASSERT_TRUE(shot);
    const struct {
        int x, y;
        bool lit;
    } probes[] = {
        {12, 24, true},  // rectangle
        {12, 8, true},   // its top edge at full height
        {28, 24, true},  // quadrilateral
        {38, 12, true},  // triangle
        {4, 4, false},  {21, 36, false}, {44, 44, false}, {44, 30, false},
    };
    for (const auto& p : probes) {
        const unsigned px = pixelAt(shot, p.x, p.y);
        // White and black have equal channels, so the lowest byte alone tells them apart. The
        // limit of 200 leaves some room for softened edges.
        EXPECT_EQ((px & 0xFF) > 200, p.lit) << p.x << "," << p.y << " " << std::hex << px;
    }
    box.remove(loader);
}

}  // namespace
}  // namespace kestrova::app
