// The folder helpers around the dialogs: the destination picker's tree, the arrival cue's values,
// the folder options menu, the recent notes drawer and the folder details dialog's rules.
#include <gtest/gtest.h>

#include "features/home_screen/logic/folder_arrival_motion.h"
#include "features/home_screen/logic/folder_options.h"
#include "features/home_screen/logic/pull_to_search.h"
#include "features/home_screen/logic/recent_notes_drawer_rules.h"
#include "features/home_screen/logic/river_destination_tree.h"
#include "features/home_screen/logic/river_details_form.h"
#include "features/home_screen/logic/row_exit_motion.h"

namespace kestrova::home {
namespace {

db::River folder(std::int64_t id, std::string name, std::optional<std::int64_t> parent = {},
                 bool inHome = true) {
    db::River r;
    r.id = id;
    r.name = std::move(name);
    r.parentRiverId = parent;
    r.showInHome = inHome;
    return r;
}

std::vector<std::string> names(const std::vector<DestinationRow>& rows) {
    std::vector<std::string> out;
    for (const DestinationRow& r : rows) {
        out.push_back(std::string(r.guideColors.size(), '>') + r.name + (r.selected ? "*" : ""));
    }
    return out;
}

TEST(DestinationTree, SiblingsSortByLowerCasedNameThenId) {
    const std::vector<db::River> folders = {folder(1, "beta"), folder(2, "Alpha"),
                                            folder(3, "alpha"), folder(4, "Éclair")};
    EXPECT_EQ(names(buildDestinationTree(folders, std::nullopt, {})),
              (std::vector<std::string>{"Home*", ">Alpha", ">alpha", ">beta", ">Éclair"}));
}

TEST(DestinationTree, InHomeFoldersComeFirstAndStrayOrLoopedFoldersAreLeftOut) {
    const std::vector<db::River> folders = {folder(1, "Zed", std::nullopt, true),
                                            folder(2, "Archive", std::nullopt, false),
                                            folder(3, "Loop A", 4),
                                            folder(4, "Loop B", 3),
                                            folder(5, "Orphan", 99),
                                            folder(6, "Child", 1)};
    const auto rows = buildDestinationTree(folders, std::optional<std::int64_t>(4), {});
    // The current folder in a loop opens nothing and the walk ends.
    EXPECT_EQ(names(rows), (std::vector<std::string>{"Home", ">Zed", "Archive"}));
    EXPECT_TRUE(rows[1].hasChildren);
    EXPECT_FALSE(rows[1].open);
    EXPECT_EQ(rows[1].guideColors, std::vector<std::optional<design::Argb>>{std::nullopt});
}

TEST(DestinationTree, AncestorsOfTheCurrentFolderOpenUntilTheUserClosesOne) {
    const std::vector<db::River> folders = {folder(1, "Top"), folder(2, "Mid", 1),
                                            folder(3, "Deep", 2), folder(4, "Leaf", 3)};
    DestinationTreeState state;
    auto rows = buildDestinationTree(folders, std::optional<std::int64_t>(3), state);
    EXPECT_EQ(names(rows), (std::vector<std::string>{"Home", ">Top", ">>Mid", ">>>Deep*"}));
    EXPECT_FALSE(rows[3].open);  // the current folder itself stays closed
    // Closing an ancestor keeps it closed, also after more picks.
    EXPECT_FALSE(state.toggle(1, true));
    rows = buildDestinationTree(folders, std::optional<std::int64_t>(2), state);
    EXPECT_EQ(names(rows), (std::vector<std::string>{"Home", ">Top"}));
    // A tap on an open folder picks it and leaves it open; on a closed one it opens it.
    EXPECT_TRUE(state.tap(1, true, false));
    EXPECT_FALSE(state.tap(1, true, true));
    rows = buildDestinationTree(folders, std::optional<std::int64_t>(1), state);
    EXPECT_EQ(names(rows), (std::vector<std::string>{"Home", ">Top*", ">>Mid"}));
    // The guide of a child carries its parent's colour.
    ASSERT_EQ(rows[2].guideColors.size(), 2u);
    EXPECT_EQ(rows[2].guideColors[1], rows[1].color);
    // -1 marks no row, not even Home.
    for (const DestinationRow& r : buildDestinationTree(folders, -1, state)) {
        EXPECT_FALSE(r.selected);
    }
}

TEST(DestinationTree, RevealKeepsTheRowInTheComfortableBand) {
    RevealGeometry g{.rowOffset = 300,
                     .scrollOffset = 250,
                     .rowHeight = 30,
                     .childHeight = 0,
                     .viewport = 400,
                     .minOffset = 0,
                     .maxOffset = 800};
    EXPECT_FALSE(destinationRevealTarget(g, false).has_value());  // 50 px down: in the band
    g.scrollOffset = 0;                                           // row 300 down: below 358?
    EXPECT_FALSE(destinationRevealTarget(g, false).has_value());
    g.rowOffset = 380;  // past 400 − 30 − 12
    EXPECT_DOUBLE_EQ(*destinationRevealTarget(g, false), 380 - 0.30 * 400);
    // Opened: the band ends at 0.34 V and the children must fit below.
    g.rowOffset = 100;
    g.childHeight = 400;
    EXPECT_DOUBLE_EQ(*destinationRevealTarget(g, true), 100 - 0.18 * 400);
    g.rowOffset = 10;  // the target would be negative: kept at the top
    g.scrollOffset = 0;
    EXPECT_FALSE(destinationRevealTarget(g, false).has_value());
    g.viewport = 0;
    EXPECT_FALSE(destinationRevealTarget(g, true).has_value());
}

TEST(FolderArrival, CueValues) {
    EXPECT_DOUBLE_EQ(arrivalScale(0), 1.0);
    EXPECT_NEAR(arrivalScale(0.22), 1.2, 1e-9);
    EXPECT_NEAR(arrivalScale(0.48), 0.94, 1e-9);
    EXPECT_NEAR(arrivalScale(1), 1.0, 1e-9);
    EXPECT_GT(arrivalScale(0.8), 1.0);  // the back ease overshoots before it settles
    EXPECT_DOUBLE_EQ(arrivalShift(0.05), -0.75);
    EXPECT_DOUBLE_EQ(arrivalShift(0.9), 0.75);
    EXPECT_NEAR(arrivalShift(0.47), 0.0, 0.01);
    EXPECT_NEAR(arrivalGlowOpacity(0.5, true), 0.42, 1e-12);
    EXPECT_NEAR(arrivalGlowOpacity(0.5, false), 0.30, 1e-12);
    EXPECT_NEAR(arrivalGlowOpacity(1, true), 0.0, 1e-12);
    const auto stops = arrivalGradient(0xFF112233, {1, 2, 3, 4, 5});
    EXPECT_EQ(stops[1].color, 0xFF112233u);
    EXPECT_EQ(stops[5].color, 4u);
    EXPECT_DOUBLE_EQ(stops[6].offset, 0.76);
}

TEST(FolderArrival, AnnouncingAgainRestartsOnlyThatFolder) {
    FolderArrivalClock clock;
    clock.play(1, 0);
    clock.play(2, 100'000);
    EXPECT_NEAR(*clock.progress(1, 380'000), 0.5, 1e-9);
    clock.play(1, 400'000);  // again while playing: from the start
    EXPECT_NEAR(*clock.progress(1, 400'000), 0.0, 1e-9);
    EXPECT_NEAR(*clock.progress(2, 480'000), 0.5, 1e-9);
    EXPECT_FALSE(clock.progress(2, 860'000).has_value());  // over
    EXPECT_FALSE(clock.progress(3, 0).has_value());
}

TEST(FolderOptions, ItemsFollowTheSelectedFolder) {
    EXPECT_EQ(folderOptionItems(false),
              (std::vector<FolderOptionItem>{{"New folder", "new-folder"}}));
    EXPECT_EQ(folderOptionItems(true),
              (std::vector<FolderOptionItem>{{"New folder inside", "new-folder"},
                                             {"Folder settings", "settings"}}));
}

TEST(RecentNotesDrawer, WidthAndBody) {
    EXPECT_EQ(recentNotesDrawerWidth(300), 252);
    EXPECT_EQ(recentNotesDrawerWidth(1000), 360);
    EXPECT_EQ(recentNotesDrawerWidth(0), 0);
    EXPECT_EQ(recentNotesBody(false, false, true), RecentNotesBody::nothing);
    EXPECT_EQ(recentNotesBody(false, true, true), RecentNotesBody::empty);
    EXPECT_EQ(recentNotesBody(false, true, false), RecentNotesBody::list);
    EXPECT_EQ(recentNotesBody(true, true, false), RecentNotesBody::failed);
}

TEST(RiverDetailsForm, StatisticsAndSwitches) {
    EXPECT_EQ(thoughtCountLine(1, "active"), "1 active thought");
    EXPECT_EQ(thoughtCountLine(0, "archived"), "0 archived thoughts");
    RiverDetailsForm form{.riverId = 7, .name = "Books"};
    form.inherited = true;
    EXPECT_TRUE(form.inheritedSensitive());
    EXPECT_TRUE(form.sensitiveShown());
    form.landingKnown = false;
    EXPECT_TRUE(form.landingLocked());
    form.landingKnown = true;
    form.landingId = 3;
    EXPECT_FALSE(form.landingOn());
    form.pendingLanding = true;
    EXPECT_TRUE(form.landingOn());
}

TEST(RiverDetailsForm, SavePlans) {
    RiverDetailsForm form{.riverId = 7, .name = "Books", .pinned = true};
    form.landingId = 7;
    // Unchanged: the same row and no landing change.
    RiverDetailsSave s = planRiverDetailsSave(form, "   ", 0xFF010203);
    EXPECT_EQ(s.name, "Books");  // an emptied name keeps the old one
    EXPECT_TRUE(s.pinned);
    EXPECT_FALSE(s.sensitive);
    EXPECT_FALSE(s.landing.has_value());
    EXPECT_FALSE(s.showSensitiveFirst || s.announceMarking);
    // Inherited sensitivity is never written.
    form.inherited = true;
    EXPECT_FALSE(planRiverDetailsSave(form, "Books", 0).sensitive);
    form.inherited = false;
    form.pendingLanding = false;
    form.pendingPin = false;
    form.pendingSensitive = true;
    s = planRiverDetailsSave(form, " Novels ", 0);
    EXPECT_EQ(s.name, "Novels");
    EXPECT_FALSE(s.pinned);
    EXPECT_EQ(s.landing, std::optional<bool>(false));
    EXPECT_TRUE(s.announceMarking);
    RiverDetailsForm marked{.riverId = 2, .name = "Secret", .sensitive = true};
    marked.pendingSensitive = false;
    EXPECT_TRUE(planRiverDetailsSave(marked, "Secret", 0).showSensitiveFirst);
    EXPECT_EQ(deleteRiverQuestion("Books"),
              "Are you really sure you want to delete \"Books\"?\n\nAll thoughts in this river "
              "will be moved to Home.\nThis action cannot be undone.");
}

TEST(PullToSearch, ArmsPastTheDistanceAndOpensOncePerPull) {
    PullToSearch p;
    EXPECT_FALSE(p.drag(95));
    EXPECT_FALSE(p.release());  // released under 96: nothing
    EXPECT_TRUE(p.drag(100));   // arms: one tick
    EXPECT_FALSE(p.drag(90));   // back under: disarmed
    EXPECT_FALSE(p.armed());
    EXPECT_TRUE(p.drag(110));  // a second tick
    EXPECT_TRUE(p.release());  // opens once
    EXPECT_FALSE(p.release());
    EXPECT_EQ(p.pull(), 0);
    EXPECT_TRUE(p.drag(120));
    EXPECT_FALSE(p.drag(80));
    EXPECT_FALSE(p.release());  // armed, then back under before letting go: nothing
}

TEST(PullToSearch, Indicator) {
    EXPECT_FALSE(pullIndicator(0).shown);
    const PullIndicator half = pullIndicator(48);
    EXPECT_DOUBLE_EQ(half.progress, 0.5);
    EXPECT_DOUBLE_EQ(half.opacity, 1.0);
    EXPECT_DOUBLE_EQ(half.offsetY, 6);
    EXPECT_DOUBLE_EQ(half.scale, 1.0);
    EXPECT_NEAR(pullIndicator(16).opacity, 0.5, 1e-12);
    EXPECT_DOUBLE_EQ(pullIndicator(96).scale, 1.1);
    EXPECT_DOUBLE_EQ(pullIndicator(20).offsetY, 0);
}

TEST(RowExits, ExitCurves) {
    struct Case {
        ExitKind kind;
        double t, opacity, height;
    };
    const Case cases[] = {
        {ExitKind::move, 0, 1, 1},    {ExitKind::move, 0.42, 0, 1},    {ExitKind::move, 1, 0, 0},
        {ExitKind::archive, 0, 1, 1}, {ExitKind::archive, 0.3, -1, 1}, {ExitKind::archive, 1, 0, 0},
        {ExitKind::plain, 0, 1, 1},   {ExitKind::plain, 1, 0, 0},
    };
    for (const Case& c : cases) {
        const RowMotion m = exitMotion(c.kind, c.t);
        if (c.opacity >= 0) {
            EXPECT_NEAR(m.opacity, c.opacity, 1e-9) << static_cast<int>(c.kind) << " " << c.t;
        }
        EXPECT_NEAR(m.heightFactor, c.height, 1e-9) << static_cast<int>(c.kind) << " " << c.t;
    }
    EXPECT_NEAR(exitMotion(ExitKind::move, 0.42).scaleY, 0.1, 1e-9);
    EXPECT_NEAR(exitMotion(ExitKind::plain, 1).shiftY, 14, 1e-9);
    EXPECT_TRUE(exitMotion(ExitKind::archive, 0.5).hairline.has_value());
    EXPECT_EQ(exitDurationMs(ExitKind::move), 680);
    EXPECT_EQ(exitDurationMs(ExitKind::archive), 420);
    EXPECT_EQ(exitDurationMs(ExitKind::plain), 240);
    EXPECT_EQ(archiveHairline(0, 300).halfWidth, 0);
    EXPECT_NEAR(archiveHairline(0.1, 300).halfWidth, 138, 1e-9);
    EXPECT_EQ(archiveHairline(1, 300).halfWidth, 0);
    // Full desaturation maps every colour to its luminance; none leaves it alone.
    const auto grey = desaturationMatrix(1);
    EXPECT_NEAR(grey[0] + grey[1] + grey[2], 1, 1e-12);
    EXPECT_NEAR(grey[5], 0.2126, 1e-12);
    const auto same = desaturationMatrix(0);
    EXPECT_NEAR(same[0], 1, 1e-12);
    EXPECT_NEAR(same[1], 0, 1e-12);
}

TEST(RowExits, PredictionsDimThenExitOrReturn) {
    RowExitAnimator a;
    a.predict(1, ExitKind::archive, 0);
    // Dims to 0.7 over its share of 420 ms (126 ms), and holds there.
    EXPECT_NEAR(a.motion(1, 126)->opacity, exitMotion(ExitKind::archive, 0.3).opacity, 1e-9);
    EXPECT_TRUE(a.motion(1, 50)->ignoresPointer);
    EXPECT_FALSE(a.animating(500));
    // The note leaves: the latched kind plays on from where it is.
    a.startExit(1, std::nullopt, 500);
    EXPECT_TRUE(a.isExiting(1));
    EXPECT_TRUE(a.animating(600));
    EXPECT_TRUE(a.collect(700).empty());
    EXPECT_EQ(a.collect(500 + 0.7 * 420 + 1), std::vector<std::int64_t>{1});
    EXPECT_TRUE(a.empty());

    // A withdrawn prediction runs back to fully shown and is forgotten.
    a.predict(2, ExitKind::move, 0);
    a.clearPrediction(2, 1000);
    EXPECT_TRUE(a.motion(2, 1050).has_value());
    EXPECT_FALSE(a.motion(2, 1000 + 0.42 * 240 + 1).has_value());
    a.collect(2000);
    EXPECT_TRUE(a.empty());

    // A note that comes back mid-exit runs forward from where it got to.
    a.startExit(3, ExitKind::move, 0);
    const double mid = a.motion(3, 340)->opacity;
    a.comeBack(3, 340);
    EXPECT_NEAR(a.motion(3, 340)->opacity, mid, 1e-9);
    EXPECT_FALSE(a.isExiting(3));
    EXPECT_FALSE(a.motion(3, 340 + 240).has_value());
}

}  // namespace
}  // namespace kestrova::home
