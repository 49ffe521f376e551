// The context sheet over the page it belongs to: opened from the composer's ring with a real
// click, it dims the window beneath with the scrim at 44 % (inside the window's outermost
// overlay), recolours its ring and the dimming when the theme changes while it is open, and a
// press on the dimmed page closes it and takes the dimming away.
#include <gtkmm/overlay.h>

#include "composer_rig.h"
#include "features/ai/chat/widgets/ai_bottom_sheet.h"

namespace kestrova::ai::testing {
namespace {

// The red channel of the window's pixel at (x, y) as the X server holds it.
int redAt(Gtk::Window& window, int x, int y) {
    const auto pixel = Gdk::Pixbuf::create(window.get_window(), x, y, 1, 1);
    return pixel ? pixel->get_pixels()[0] : -1;
}

TEST_F(ComposerUi, TheContextSheetDimsThePageAndAPressOnItCloses) {
    for (const int width : {500, 1600}) {
        AiChatComposerSources sources;
        sources.facts = [](const AiChatSessionController& c, const std::string& text) {
            auto f = catalogueComposerFacts(c, text);
            f.figures = {600, 1000, 850};
            f.hasUsage = true;
            return f;
        };
        open(std::move(sources), width, 720);
        // As in the app, the composer sits inside the frame's overlay.
        Gtk::Overlay overlay;
        window->remove();
        overlay.add(composer->widget());
        composer->widget().set_valign(Gtk::ALIGN_END);
        window->add(overlay);
        overlay.show_all();
        ASSERT_TRUE(
            gtk_test::pumpUntil([&] { return composer->contextIndicator().get_mapped(); }, 3000));
        gtk_test::pump(100);
        const int plain = redAt(*window, 8, 8);

        gtk_test::clickCentre(GTK_WIDGET(composer->contextIndicator().gobj()));
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return composer->contextSheet() != nullptr; }, 2000));
        AiBottomSheet* sheet = composer->contextSheetWindow();
        ASSERT_NE(sheet, nullptr);
        Gtk::DrawingArea* barrier = sheet->barrier();
        ASSERT_NE(barrier, nullptr);
        EXPECT_EQ(barrier->get_parent(), &overlay);
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                return barrier->get_mapped() &&
                       barrier->get_allocated_width() == overlay.get_allocated_width() &&
                       barrier->get_allocated_height() == overlay.get_allocated_height();
            },
            3000));
        // Black at 44 % over the page: 56 % of each channel is left.
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] { return std::abs(redAt(*window, 8, 8) - plain * 56 / 100) <= 3; }, 3000))
            << "page " << plain << ", dimmed " << redAt(*window, 8, 8);
        saveScreen(*window, "context-sheet-dimmed-light-" + std::to_string(width));

        const design::Argb lightArc = composer->contextSheet()->ring().look().usedColour;
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
        ASSERT_NE(composer->contextSheet(), nullptr);
        EXPECT_EQ(composer->contextSheet()->ring().look().usedColour, 0xFFCFE0FFu);
        EXPECT_NE(lightArc, 0xFFCFE0FFu);
        EXPECT_EQ(
            composer->contextSheet()->ring().look().trackColour,
            design::withOpacity(design::ThemeRuntime::instance().drawn().scheme.onSurface, 0.075));
        gtk_test::pump(200);
        saveScreen(*window, "context-sheet-dimmed-dark-" + std::to_string(width));
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);

        // A press on the dimmed page (not on the sheet) closes the sheet and the dimming.
        gtk_test::pointerTo(GTK_WIDGET(window->gobj()), 8, 8);
        gtk_test::button(true);
        gtk_test::button(false);
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return composer->contextSheet() == nullptr; }, 2000));
        EXPECT_EQ(composer->contextSheetWindow(), nullptr);
        for (Gtk::Widget* child : overlay.get_children()) {
            EXPECT_NE(child->get_name(), "ai-bottom-sheet-barrier");
        }
        ASSERT_TRUE(
            gtk_test::pumpUntil([&] { return std::abs(redAt(*window, 8, 8) - plain) <= 2; }, 3000));

        window->remove();
        overlay.remove();
        window.reset();
        composer.reset();
        gtk_test::pump(50);
        wait(controller->dispose());
        controller.reset();
    }
}

}  // namespace
}  // namespace kestrova::ai::testing
