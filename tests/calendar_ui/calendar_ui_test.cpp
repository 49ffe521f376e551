// The calendar on a fixture week (3 to 9 March 2025) driven with the real pointer and keys:
// the week grid, the day pager and the landscape grid in both themes, a tile dragged one hour,
// a double click that creates "Standup", and "Edit time" refusing 14:60.
#include <array>
#include <cstdlib>

#include "calendar_ui_support.h"
#include "design/motion/motion_clock.h"
#include "design/widgets/theme_runtime.h"

namespace kestrova::calendar {
namespace {

using namespace testing;

// Each case opens its own window, since the layout follows from the window's size. The dark
// pictures come from switching the theme under a screen that is already open.
TEST_F(CalendarUi, WeekGridDayPagerAndLandscapeInBothThemes) {
    struct Case {
        int width, height;
        const char* tag;
        CalendarLayout layout;
    };
    // The same two sizes turned round give different layouts: 500 wide by 800 high is the day
    // pager, 800 by 500 the compact week.
    for (const Case& c : {Case{1200, 800, "week", CalendarLayout::wideWeek},
                          Case{1600, 900, "week-wide", CalendarLayout::wideWeek},
                          Case{500, 800, "day", CalendarLayout::compactDay},
                          Case{800, 500, "landscape", CalendarLayout::compactWeek}}) {
        ScreenRig rig(std::string("calendar-") + c.tag, c.width, c.height);
        fill(rig);
        auto& screen = open(rig);
        EXPECT_EQ(screen.layout(), c.layout) << c.tag;
        ASSERT_NE(screen.weekView(), nullptr);
        // Brings the morning into view, so that the fixture's tiles from 9:00 on are in the
        // pictures.
        scrollTo(*screen.weekView(), 8);
        screenshot(rig.window(), std::string("calendar-light-") + c.tag);
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
        gtk_test::pump(200);
        screenshot(rig.window(), std::string("calendar-dark-") + c.tag);
        // The theme belongs to one shared instance, so it goes back to light before the next case
        // takes its light picture.
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
        // This layout has a second mode, the month, reached by a toggle and not by a size of its
        // own. The change is awaited because it need not be complete when the call returns.
        if (c.layout == CalendarLayout::compactWeek) {
            screen.toggleMobileMode();
            ASSERT_TRUE(gtk_test::pumpUntil(
                [&] { return screen.layout() == CalendarLayout::landscapeMonth; }, 3000));
            gtk_test::pump(200);
            screenshot(rig.window(), "calendar-light-landscape-month");
        }
    }
}

// Overlapping tiles and a deadline inside a tile's hours, as drawn: the later tile covers the
// earlier one where they overlap (its colour there is its own, not both tiles' tints over each
// other, so the words under it do not show through), and the deadline's line shows over the tile
// but leaves its words clear.
TEST_F(CalendarUi, ATileCoversTheTileUnderItAndADeadlineShowsBesideItsWords) {
    // Runs two themes by two widths. The wide window checks both tile over tile and deadline over
    // tile; the narrow one shows a single day and checks just the deadline.
    for (const auto& [mode, theme] : {std::pair{design::AppThemeMode::softWhite, "light"},
                                      std::pair{design::AppThemeMode::softDark, "dark"}}) {
        for (const auto& [width, height] : {std::pair{1600, 900}, std::pair{500, 900}}) {
            design::ThemeRuntime::instance().apply(mode, false);
            ScreenRig rig(std::string("calendar-cover-") + theme + std::to_string(width), width,
                          height);
            const Fixture f = fill(rig);
            // "Crunch" runs from 16:30 to 18:00 around the fixture's 17:00 deadline, so the
            // deadline's line falls inside this tile.
            notes::NewThoughtFields crunch;
            crunch.startDate = at(7, 16, 30);
            crunch.endDate = at(7, 18);
            const auto late = wait(rig.notes().create("Crunch", crunch));
            // The narrow window has room for one day, so it must open on the 7th, where the
            // deadline is. The wide one shows that day anyway when it is focused on the 4th.
            auto& screen = open(rig, width < 600 ? at(7, 0) : at(4, 0));
            ASSERT_NE(screen.weekView(), nullptr);
            auto& view = *screen.weekView();
            // Draws the whole grid into a fresh transparent surface and reads one pixel from it.
            // The coordinates are the grid's own, the same as those of `tileRect`, so what the
            // scroller shows does not matter to x and y.
            const auto pixelAt = [&](int x, int y) {
                GtkWidget* grid = GTK_WIDGET(view.grid().gobj());
                auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32,
                                                           gtk_widget_get_allocated_width(grid),
                                                           gtk_widget_get_allocated_height(grid));
                auto cr = Cairo::Context::create(surface);
                gtk_widget_draw(grid, cr->cobj());
                // Cairo must finish its pending drawing before the bytes are read directly.
                surface->flush();
                // Rows are `stride` bytes apart, which can be more than width times 4, and a pixel
                // takes 4 bytes.
                const unsigned char* p = surface->get_data() + y * surface->get_stride() + x * 4;
                // Three of the four bytes are kept. On a little-endian machine they are blue,
                // green and red, with alpha left out; the order is of no matter here, because
                // pixels are compared just with each other.
                return std::array<int, 3>{p[0], p[1], p[2]};
            };
            // Two colours match when no channel differs by more than 4: 100 and 104 match, 100 and
            // 105 do not. This leaves room for rounding in the blending.
            const auto near = [](std::array<int, 3> a, std::array<int, 3> b) {
                for (int i = 0; i < 3; ++i) {
                    if (std::abs(a[i] - b[i]) > 4) {
                        return false;
                    }
                }
                return true;
            };
            const double hour = view.geometry().hourHeight;
            if (width >= 600) {
                scrollTo(view, 8);
                const auto under = view.tileRect(f.standup);
                const auto over = view.tileRect(f.review);
                ASSERT_TRUE(under && over);
                // Right of the words, where the two overlap (9:30 to 10) and below (10 to 11).
                const int x = under->get_x() + under->get_width() - 8;
                // The column must lie inside the upper tile as well. Otherwise the comparison
                // below would read the lower tile or the background and tell nothing about
                // covering.
                ASSERT_GT(x, over->get_x()) << "the tiles do not overlap there";
                // At 9.9 hours both tiles lie at this x, at 10.6 just "Design review" does. Equal
                // colours there mean that nothing of "Planning" comes through.
                EXPECT_TRUE(near(pixelAt(x, static_cast<int>(9.9 * hour)),
                                 pixelAt(x, static_cast<int>(10.6 * hour))))
                    << theme << ": the tile under the other shows through it";
            }
            scrollTo(view, 15);
            const auto tile = view.tileRect(late);
            const auto words = view.tileLabelRect(late);
            ASSERT_TRUE(tile && words);
            // One pixel below the start of the 17:00 hour, where the deadline's line is expected;
            // at 60 pixels an hour that is y = 1021.
            const int line = static_cast<int>(17 * hour) + 1;
            // The line has to cross the height of the label. If the words stood higher or lower,
            // the count of crossed pixels below would be zero without proving anything.
            ASSERT_GE(line, words->get_y());
            ASSERT_LT(line, words->get_y() + words->get_height()) << "the line is not at the words";
            // The deadline shows over the tile beside its words, and not across them.
            const auto lineColour = pixelAt(tile->get_x() + tile->get_width() - 10, line);
            // Compares the line with the same column at 17:36, which is still inside the tile but
            // away from the line. If the two were alike, the tile would be hiding the deadline.
            EXPECT_FALSE(near(lineColour, pixelAt(tile->get_x() + tile->get_width() - 10,
                                                  static_cast<int>(17.6 * hour))))
                << theme << " " << width << ": the deadline inside the tile's hours is hidden";
            // Counts the pixels across the label, at the line's height, that have the line's
            // colour. A line drawn through the words would match along much of the width.
            int crossed = 0;
            for (int x = words->get_x(); x < words->get_x() + words->get_width(); ++x) {
                crossed += near(pixelAt(x, line), lineColour) ? 1 : 0;
            }
            // One or two matches are allowed, since a letter's smoothed edge can come close to the
            // line's colour by chance.
            EXPECT_LT(crossed, 3) << theme << " " << width
                                  << ": the deadline's line runs through the tile's words";
            screenshot(rig.window(),
                       std::string("calendar-cover-") + theme + "-" + std::to_string(width));
        }
    }
    // The theme outlives the test, so later tests get the light one back.
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
}

// Real pointer events drive the whole path: press on the tile, move, release, write to the store,
// and the redraw that follows from it.
TEST_F(CalendarUi, DraggingATileSixtyPixelsMovesTheNoteOneHour) {
    ScreenRig rig("calendar-drag", 1200, 800);
    const Fixture f = fill(rig);
    auto& screen = open(rig);
    auto& view = *screen.weekView();
    scrollTo(view, 8);
    // A copy of the place before the drag, used further down to see that the tile has moved.
    const auto rect = view.tileRect(f.standup);
    ASSERT_TRUE(rect);
    GtkWidget* grid = GTK_WIDGET(view.grid().gobj());
    const double scrolled = view.scroller().get_vadjustment()->get_value();
    // Ten pixels below the top is about 9:10, before "Design review" begins at 9:30, so the press
    // cannot land on the overlapping tile.
    const int x = rect->get_x() + 10;
    const int y = rect->get_y() + 10;
    gtk_test::pointerTo(grid, x, y);
    gtk_test::button(true);
    // Six moves of 10 pixels, not one jump, so the grid sees a drag in progress. The last one is
    // 60 pixels down, which is one hour.
    for (int dy = 10; dy <= 60; dy += 10) {
        gtk_test::pointerTo(grid, x, y + dy);
    }
    gtk_test::button(false);
    // The write finishes some time after the release, so the store is polled until the start has
    // gone from 9:00 to 10:00.
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return rig.thought(f.standup)->startDate == at(4, 10); }, 5000));
    // The end moves along with the start: the note still lasts one hour.
    EXPECT_EQ(rig.thought(f.standup)->endDate, at(4, 11));
    EXPECT_EQ(view.selectedId(), f.standup);
    // The write comes back through the feed; the grid stays where the user left it.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            const auto moved = view.tileRect(f.standup);
            // The full move is 60 pixels; asking for more than 40 tells the new place from the old
            // one without depending on exact rounding.
            return moved && moved->get_y() > rect->get_y() + 40;
        },
        5000));
    // Gives a late scroll change time to happen before the position is compared.
    gtk_test::pump(200);
    EXPECT_DOUBLE_EQ(view.scroller().get_vadjustment()->get_value(), scrolled);
}

// The week grid tells the app where its tiles are, so the festive cat keeps clear of them.
TEST_F(CalendarUi, TheWeekGridPublishesItsTilesAsClickableAreas) {
    ScreenRig rig("calendar-areas", 1200, 800);
    const Fixture f = fill(rig);
    // Both variables are filled through references while `open` runs, so they are declared before
    // the hook that captures them.
    Gtk::Widget* publishedView = nullptr;
    std::function<std::vector<Gdk::Rectangle>()> areas;
    // Has to be set before `open`, because the host is moved into the screen there and cannot be
    // reached afterwards.
    dressHost = [&](CalendarHost& host) {
        host.publishClickableAreas = [&](Gtk::Widget& view, auto read) {
            publishedView = &view;
            // The grid hands over a function, not a list. Calling it later gives the tiles as they
            // are at that moment.
            areas = std::move(read);
        };
    };
    auto& screen = open(rig);
    ASSERT_TRUE(areas);
    // The areas are published for the grid itself, whose coordinates `tileRect` uses too, so the
    // rectangles can be compared without conversion.
    EXPECT_EQ(publishedView, &screen.weekView()->grid());
    const auto standup = screen.weekView()->tileRect(f.standup);
    ASSERT_TRUE(standup);
    const auto shown = areas();
    // The list holds the other tiles of the week as well, so this looks for one rectangle with the
    // same place and size as "Planning".
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const Gdk::Rectangle& r) {
        return r.get_x() == standup->get_x() && r.get_y() == standup->get_y() &&
               r.get_width() == standup->get_width() && r.get_height() == standup->get_height();
    }));
}

TEST_F(CalendarUi, DoubleClickOnEmptySlotThenStandupAndEnterCreatesTheNote) {
    ScreenRig rig("calendar-create", 1200, 800);
    fill(rig);
    auto& screen = open(rig);
    auto& view = *screen.weekView();
    scrollTo(view, 12);
    GtkWidget* grid = GTK_WIDGET(view.grid().gobj());
    // Column 0 is Monday the 3rd, the first day of the week that holds the focus date, and the
    // fixture puts nothing on it.
    const auto [x, y] = pointOf(view, 0, 14);  // Monday 14:00, empty
    gtk_test::pointerTo(grid, x, y);
    // Two presses and releases at the same point, with no move between them, make the double
    // click.
    gtk_test::button(true);
    gtk_test::button(false);
    gtk_test::button(true);
    gtk_test::button(false);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return view.card()->isOpen(); }, 3000));
    // The same card serves new and existing notes; on an empty slot it must open for a new one.
    EXPECT_TRUE(view.card()->createMode());
    screenshot(rig.window(), "calendar-create-card");
    // Shift with the s key types the capital S, so the title is entered as a user would enter it.
    gtk_test::keyChord({GDK_KEY_Shift_L, GDK_KEY_s});
    for (const char c : std::string("tandup")) {
        // For lower-case ASCII letters the GDK key value equals the character code, so the plain
        // cast is enough. It would not do for capitals, which need Shift.
        gtk_test::keyChord({static_cast<unsigned int>(c)});
    }
    gtk_test::keyChord({GDK_KEY_Return});
    // Waits on the screen's own entries, so the new note has been written and has also come back
    // to the calendar.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            for (const auto& e : screen.entries()) {
                if (e.displayTitle() == "Standup") {
                    return true;
                }
            }
            return false;
        },
        5000));
    // The search above answers just yes or no, so the entry is looked up again to read its times.
    for (const auto& e : screen.entries()) {
        if (e.displayTitle() == "Standup") {
            // The clicked slot sets the start, 14:00 on the 3rd, and a new note gets one hour.
            EXPECT_EQ(e.thought->startDate, at(3, 14));
            EXPECT_EQ(e.thought->endDate, at(3, 15));
        }
    }
    EXPECT_FALSE(view.card()->isOpen());
}

// Goes through one dialog in three steps: a time that does not exist, an end before the start, and
// a valid range. The first two must leave the note as it was and the dialog open.
TEST_F(CalendarUi, EditTimeRefusesFourteenSixtyAndWritesNothing) {
    ScreenRig rig("calendar-edit-time", 1200, 800);
    const Fixture f = fill(rig);
    auto& screen = open(rig);
    auto& view = *screen.weekView();
    scrollTo(view, 8);
    const auto rect = view.tileRect(f.review);
    ASSERT_TRUE(rect);
    GtkWidget* grid = GTK_WIDGET(view.grid().gobj());
    // The point is near the top right corner of "Design review", where "Planning" may lie
    // underneath; the id check below makes sure that the upper tile took the click.
    gtk_test::pointerTo(grid, rect->get_x() + rect->get_width() - 12, rect->get_y() + 12);
    gtk_test::button(true);
    gtk_test::button(false);
    gtk_test::button(true);
    gtk_test::button(false);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return view.card()->isOpen(); }, 3000));
    ASSERT_EQ(view.card()->shownEntryId(), f.review);
    screenshot(rig.window(), "calendar-event-card");
    gtk_test::clickCentre(GTK_WIDGET(view.card()->durationChip().gobj()));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return view.card()->timeDialog() != nullptr; }, 3000));
    auto* dialog = view.card()->timeDialog();
    // The dialog starts from the stored time, with the hour padded to two digits.
    EXPECT_EQ(dialog->startField().get_text(), "09:30");
    // Hour 14 is fine, but minutes end at 59, so the text has the right form and is still no time
    // of day.
    dialog->startField().set_text("14:60");
    dialog->submit();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !toasts.empty(); }, 5000));
    // A refusal keeps the dialog, so the user can correct the entry.
    EXPECT_TRUE(dialog->get_visible());
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back(), "Enter times like 14:00");
    // Both texts are valid times now, so the check of their order is reached and gives a different
    // message.
    dialog->startField().set_text("10:00");
    dialog->endField().set_text("09:00");
    dialog->submit();
    EXPECT_EQ(toasts.back(), "End time must be after start");
    // After two refusals the store still has the original start, so neither attempt wrote
    // anything.
    EXPECT_EQ(rig.thought(f.review)->startDate, at(4, 9, 30));
    // The start field still says 10:00 from the step before, so the range submitted is 10:00 to
    // 11:15.
    dialog->endField().set_text("11:15");
    dialog->submit();
    // The dialog closes within `submit`, while the write to the store may take longer and is
    // awaited next.
    EXPECT_FALSE(dialog->get_visible());
    EXPECT_TRUE(
        gtk_test::pumpUntil([&] { return rig.thought(f.review)->endDate == at(4, 11, 15); }, 5000));
}

// The pager's pages begin at 1 January 2020. A date before that, here 1 June 2019, is held at page
// 0 instead of giving a negative page, and the focus date follows the page. No notes are needed
// for this.
TEST_F(CalendarUi, AFocusDateBefore2020OpensTheFirstPage) {
    ScreenRig rig("calendar-early", 500, 800);
    auto& screen = open(rig, DateTime::localFrom(2019, 6, 1));
    ASSERT_NE(screen.pager(), nullptr);
    EXPECT_EQ(screen.pager()->page(), 0);
    EXPECT_EQ(screen.focusDate(), DateTime::localFrom(2020, 1, 1));
}

// The token tells a new request from the same one delivered again: equal inputs are ignored, and a
// changed token applies them even if date and note are unchanged.
TEST_F(CalendarUi, ANewOpenTokenAppliesTheSameInputsAgain) {
    ScreenRig rig("calendar-token", 1200, 800);
    const Fixture f = fill(rig);
    auto& screen = open(rig);
    CalendarScreenInputs inputs{at(4, 0), f.review, std::string("1")};
    screen.setInputs(inputs);
    EXPECT_EQ(screen.selectedThoughtId(), f.review);
    // Moves the selection to another week, so that it shows whether the inputs were applied again.
    screen.dateTapped(at(20, 0));
    screen.setInputs(inputs);  // the same tap again: nothing new
    EXPECT_EQ(screen.selectedDay(), at(20, 0));
    // Same date and same note; just the token differs, "2" instead of "1".
    const CalendarScreenInputs tappedAgain{at(4, 0), f.review, std::string("2")};
    screen.setInputs(tappedAgain);
    EXPECT_EQ(screen.selectedDay(), at(4, 0));
}

}  // namespace
}  // namespace kestrova::calendar

namespace kestrova::calendar {
namespace {

using namespace testing;

TEST_F(CalendarUi, PagersSlideToTheirNextPageUnlessTheDesktopAsksForNoAnimations) {
    ScreenRig rig("calendar-slide", 500, 800);
    fill(rig);
    auto& screen = open(rig);
    ASSERT_EQ(screen.layout(), CalendarLayout::compactDay);
    auto& pager = *screen.pager();
    // Kept as a base, since pages count from a distant first day; the test cares about steps from
    // here, one page being one day.
    const std::int64_t first = pager.page();
    // The test session runs without animations; this test turns them on for itself.
    auto settings = Gtk::Settings::get_default();
    // This is a desktop-wide setting object shared by the tests of this process, so the old value
    // is put back at the end.
    const bool animations = settings->property_gtk_enable_animations();
    settings->property_gtk_enable_animations() = true;
    // The slide's time moves only when the test moves it: frames, however slow, find it midway.
    auto clock = std::make_unique<design::ManualMotionClock>();
    // The manual clock must already exist here, so that the slide starts on it.
    pager.animateTo(first + 1);
    // The dates follow at once; the picture of the new page slides in over the old one.
    EXPECT_EQ(screen.focusDate(), at(5, 0));
    EXPECT_TRUE(pager.isSliding());
    // Handles frames without moving the slide's time, so it must still be running afterwards.
    gtk_test::pump(60);
    // Enough time for more than 0.3 of the slide, but not for its end. The progress changes when a
    // frame reads the clock, hence the wait below.
    clock->advanceMs(130);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return pager.slideProgress() > 0.3; }, 2000));
    EXPECT_TRUE(pager.isSliding());
    // During the slide the live week view is hidden and pictures stand in for it; it has to come
    // back once the slide is over.
    EXPECT_EQ(screen.weekView()->get_opacity(), 0);
    screenshot(rig.window(), "calendar-day-slide");
    // Brings the total to 330 ms, past the end of the slide.
    clock->advanceMs(200);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !pager.isSliding(); }, 2000));
    // The manual clock goes away after the slide has ended, so no slide is left between two
    // clocks.
    clock.reset();
    EXPECT_EQ(screen.weekView()->get_opacity(), 1);
    EXPECT_EQ(pager.page(), first + 1);

    // A jump never slides, nor does a page turned while animations are off.
    pager.jumpTo(first);
    EXPECT_FALSE(pager.isSliding());
    settings->property_gtk_enable_animations() = false;
    // Two pages on from the 4th is the 6th. Without animations the page and date change at once,
    // and nothing slides.
    pager.animateTo(first + 2);
    EXPECT_FALSE(pager.isSliding());
    EXPECT_EQ(screen.focusDate(), at(6, 0));
    settings->property_gtk_enable_animations() = animations;
}

// A tile dragged past the day's edge turns the day pager with a slide; the drag goes on over
// the hidden content and lands the note on the next day at the same time.
TEST_F(CalendarUi, ADragPastTheDaysEdgeSlidesThePagerAndStillLands) {
    ScreenRig rig("calendar-slide-drag", 500, 800);
    const Fixture f = fill(rig);
    auto& screen = open(rig);
    auto& view = *screen.weekView();
    auto& pager = *screen.pager();
    scrollTo(view, 8);
    const auto rect = view.tileRect(f.standup);
    ASSERT_TRUE(rect);
    auto settings = Gtk::Settings::get_default();
    const bool animations = settings->property_gtk_enable_animations();
    // Animations must be on before the drag, or the page would turn without a slide and `slid`
    // would stay false.
    settings->property_gtk_enable_animations() = true;
    // The slide stands still until the drag is over, however slowly the loop reads the moves.
    design::ManualMotionClock clock;
    GtkWidget* grid = GTK_WIDGET(view.grid().gobj());
    const int x = rect->get_x() + 20;
    // Ten pixels below the tile's top, in the part of "Planning" that comes before "Design review"
    // begins.
    const int y = rect->get_y() + 10;
    gtk_test::pointerTo(grid, x, y);
    gtk_test::button(true);
    bool slid = false;
    // Moves to the right in 10 pixel steps at the same height. The time of day thus stays the same
    // and just the day can change.
    for (int dx = 10; dx <= 200; dx += 10) {
        gtk_test::pointerTo(grid, x + dx, y);
        // Remembers a slide seen after any of the moves, whatever the state is at the end of the
        // drag.
        slid = slid || pager.isSliding();
    }
    // The release comes while the manual clock has not moved, so the drop happens in the middle of
    // the slide.
    gtk_test::button(false);
    settings->property_gtk_enable_animations() = animations;
    EXPECT_TRUE(slid);
    // The drag turned one page, from the 4th to the 5th, and did not run on to further days.
    EXPECT_EQ(screen.focusDate(), at(5, 0));
    // Lets the slide finish. Until here its time has stood still.
    clock.advanceMs(300);
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return rig.thought(f.standup)->startDate == at(5, 9); }, 5000));
    // The one-hour length survives the change of day.
    EXPECT_EQ(rig.thought(f.standup)->endDate, at(5, 10));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !pager.isSliding(); }, 2000));
    // The live view is visible again, also when a slide began during a drag.
    EXPECT_EQ(view.get_opacity(), 1);
}

}  // namespace
}  // namespace kestrova::calendar
