/*
 * Checks the command palette from its list of commands to the row that is selected.
 * AppCommandPorts say what the application offers, buildAppCommands turns them into commands, and
 * rankCommands orders these for a query and a list of recent ids. The resulting entries are
 * grouped so that a section header is drawn where the group changes. Most tests build ports from
 * plain lambdas, so changing a port or a captured flag and building again shows how the list
 * follows the state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/async/run_until_complete.h"
#include "features/search/sheets/logic/palette_ranking.h"

namespace kestrova::search {
namespace {

// Reduces entries to their ids, so one comparison checks both which rows are present and their
// order.
std::vector<std::string> ids(const std::vector<PaletteEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) {
        out.push_back(e.id);
    }
    return out;
}

// The title is the same for all rows, so only id and group can make a difference in the tests that
// use it.
PaletteEntry entry(std::string id, std::string group = "G") {
    return PaletteEntry{.id = std::move(id), .title = "t", .group = std::move(group)};
}

// Ports with every route, a workspace and sync, but no screens. The flag turns both advanced views
// on or off together. No pane is open and sensitive notes are not shown, which decides the
// commands that are expected to be disabled.
AppCommandPorts everything(bool views) {
    AppCommandPorts ports;
    ports.routeAvailable = [](std::string_view) { return true; };
    ports.advancedViews = AdvancedViews{views, views};
    ports.sensitiveShown = [] { return false; };
    // These coroutine lambdas capture nothing. A capture would live in the lambda object and not
    // in the coroutine frame, so it could be gone when the task runs.
    ports.showSensitive = [](AppCommandContext) -> Task<void> { co_return; };
    ports.hideSensitive = [] {};
    ports.workspace = EditorWorkspacePort{.hasPane = [] { return false; },
                                          .hasRecentlyClosed = [] { return false; }};
    ports.syncNow = [](AppCommandContext) -> Task<void> { co_return; };
    return ports;
}

// One controller goes through all the steps, so each expectation depends on the selection left by
// the step before it.
TEST(PaletteListController, SelectionMovesWrapAndSurviveUnchangedLists) {
    PaletteListController c;
    c.moveSelection(1);  // nothing on an empty list
    EXPECT_FALSE(c.keyboardNavigating());
    std::vector<PaletteEntry> ten;
    for (int i = 0; i < 10; ++i) {
        ten.push_back(entry(std::to_string(i)));
    }
    c.setEntries(ten);
    c.moveSelection(-1);
    EXPECT_EQ(c.selectedIndex(), 9u);  // up from the first wraps to the last
    c.moveSelection(1);
    EXPECT_EQ(c.selectedIndex(), 0u);
    c.selectIndex(5);
    // From row 5, eight down is 13, and 13 modulo 10 rows is 3.
    c.moveSelection(8);
    EXPECT_EQ(c.selectedIndex(), 3u);  // page down wraps too
    c.setEntries(ten);                 // same ids: selection kept
    EXPECT_EQ(c.selectedIndex(), 3u);
    auto changed = ten;
    // The selected row 3 is untouched, yet one different id elsewhere is enough to send the
    // selection back to the first row.
    changed[7].id = "x";
    c.setEntries(changed);
    EXPECT_EQ(c.selectedIndex(), 0u);
    // The pointer takes the selection back only after it really moved.
    c.moveSelection(2);
    // The keyboard moved last, so a hover without pointer movement is ignored and row 2 stays
    // selected.
    c.hoverSelect(6);
    EXPECT_EQ(c.selectedIndex(), 2u);
    c.pointerMoved();
    c.hoverSelect(6);
    EXPECT_EQ(c.selectedIndex(), 6u);
    // These are the first nine of the ten ids in the same order, so comparing only the common rows
    // would miss the change.
    c.setEntries({ten[0], ten[1], ten[2], ten[3], ten[4], ten[5], ten[6], ten[7], ten[8]});
    EXPECT_EQ(c.selectedIndex(), 0u);  // a shorter list counts as changed
    // A new list never starts on a row that cannot run ("Close tab" with no tab open).
    auto closed = ten;
    closed[0].enabled = false;
    closed[1].enabled = false;
    // The new id makes this a changed list, so the starting row is chosen again: rows 0 and 1 are
    // disabled, which leaves row 2.
    closed[0].id = "closed";
    c.setEntries(closed);
    EXPECT_EQ(c.selectedIndex(), 2u);
    for (auto& e : closed) {
        e.enabled = false;
    }
    // Another new id is needed here, because a list with the same ids would keep row 2 selected.
    closed[0].id = "none";
    c.setEntries(closed);
    EXPECT_EQ(c.selectedIndex(), 0u);  // nothing can run: the first row
}

TEST(PaletteListController, SectionsAndSheetBox) {
    const std::vector<PaletteEntry> list = {entry("1", "A"), entry("2", "A"), entry("3", "B"),
                                            entry("4", "A")};
    int headers = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        headers += startsPaletteSection(list, i) ? 1 : 0;
    }
    // A header depends only on the row before it. The groups run A, A, B, A, so rows 0, 2 and 3
    // start a section and A gets two headers. Keeping a group together is left to the ranking.
    EXPECT_EQ(headers, 3);
    struct Case {
        double w, h;
        bool mobile;
        double width, top;
        bool full;
    };
    // The tops 120 and 96 are 12 percent of the heights 1000 and 800. For a height of 150 that
    // would be 18, and 24 is expected instead. A window 400 wide gives 376, which is 24 less,
    // while a wide one stops at 560. On mobile the sheet takes the whole width and starts at 0.
    for (const Case& c :
         {Case{1600, 1000, false, 560, 120, false}, Case{1600, 150, false, 560, 24, false},
          Case{400, 800, false, 376, 96, false}, Case{400, 800, true, 400, 0, true}}) {
        const auto box = paletteSheetBox(c.w, c.h, c.mobile);
        EXPECT_EQ(box.width, c.width) << c.w << "x" << c.h;
        EXPECT_EQ(box.top, c.top) << c.w << "x" << c.h;
        EXPECT_EQ(box.fullScreen, c.full);
    }
}

// The advanced views add exactly two commands, and they stand directly after go.home, which pushes
// go.archive back.
TEST(AppCommands, RegistryFollowsWhatTheBuildHas) {
    auto off = buildAppCommands(everything(false));
    ASSERT_EQ(off.size(), 17u);
    EXPECT_EQ(off[0].id, "go.home");
    EXPECT_EQ(off[1].id, "go.archive");
    auto on = buildAppCommands(everything(true));
    ASSERT_EQ(on.size(), 19u);
    EXPECT_EQ(on[1].id, "go.calendar");
    EXPECT_EQ(on[2].id, "go.todos");
    // Only what exists: no screens, no workspace, no sync: the vault's two commands remain.
    AppCommandPorts today = everything(true);
    today.routeAvailable = [](std::string_view route) { return route == "feedback"; };
    // An empty optional stands for a missing workspace and an empty function for a missing sync,
    // and both take their commands out of the list.
    today.workspace.reset();
    today.syncNow = nullptr;
    // The hide command is listed although sensitive notes are not shown. A command that does not
    // apply now is disabled, not removed; only a missing port removes it.
    EXPECT_EQ(
        ids(rankCommands({}, buildAppCommands(today), "", {})),
        (std::vector<std::string>{"view.hide-sensitive", "view.show-sensitive", "app.feedback"}));
    // The AI commands stand after the chat's when the app gives them.
    AppCommandPorts full = everything(true);
    full.setupLocalAi = [](AppCommandContext) -> Task<void> { co_return; };
    full.skillsAndMemory = [](AppCommandContext) -> Task<void> { co_return; };
    const auto withAi = buildAppCommands(full);
    const auto at = [&withAi](const std::string& id) {
        for (std::size_t i = 0; i < withAi.size(); ++i) {
            if (withAi[i].id == id) {
                return static_cast<int>(i);
            }
        }
        // The value for a missing id also makes the checks below fail when none of the commands is
        // present, since -1 is not -1 + 1.
        return -1;
    };
    EXPECT_EQ(at("ai.skills-memory"), at("ai.setup-local") + 1);
    EXPECT_EQ(at("ai.setup-local"), at("ai.chat") + 1);
}

TEST(AppCommands, EnablementAndShortcutLabels) {
    const auto commands = buildAppCommands(everything(false));
    // The two widths lie on either side of the limit for opening a new tab; the height is the
    // same, so width alone makes the difference.
    const AppCommandContext narrow{.windowWidth = 650, .windowHeight = 900};
    const AppCommandContext wide{.windowWidth = 1400, .windowHeight = 900};
    for (const auto& c : commands) {
        if (c.id == "view.new-tab") {
            EXPECT_FALSE(c.enabledIn(narrow));
            EXPECT_TRUE(c.enabledIn(wide));
            EXPECT_EQ(shortcutLabel(*c.shortcut), "Ctrl+T");
        }
        if (c.id == "view.close-tab") {
            EXPECT_FALSE(c.enabledIn(wide));  // no pane open
        }
        if (c.id == "view.reopen-closed-tab") {
            EXPECT_EQ(shortcutLabel(*c.shortcut), "Ctrl+Shift+T");
        }
        if (c.id == "view.show-sensitive" || c.id == "view.hide-sensitive") {
            // One line covers both commands: sensitiveShown returns false, so showing must be
            // enabled and hiding disabled.
            EXPECT_EQ(c.enabledIn(wide), c.id == "view.show-sensitive");
        }
    }
}

TEST(PaletteRanking, EmptyQueryRecencyThenTitles) {
    const auto commands = buildAppCommands(everything(false));
    // A query of spaces counts as empty, so all 17 commands are listed. With nothing recent, the
    // order comes from the titles.
    auto ranked = rankCommands({}, commands, "   ", {});
    ASSERT_EQ(ranked.size(), 17u);
    EXPECT_EQ(ranked[0].title, "Close tab");
    // Recent ids are given newest first. The command go.home is the one titled "Go to Notes", so
    // it leads the second section.
    ranked = rankCommands({}, commands, "", {"app.sync-now", "go.home"});
    // The most recent leads, its section's other rows follow, then the next section's.
    EXPECT_EQ(ranked[0].title, "Sync now");
    EXPECT_EQ(ranked[1].title, "Send feedback");
    EXPECT_EQ(ranked[2].title, "Go to Notes");
    EXPECT_EQ(ranked[0].group, "App");
}

// A section's header shows once however the ranking interleaves the groups.
TEST(PaletteRanking, EverySectionShowsOnce) {
    AppCommandPorts ports = everything(true);
    // Giving some screens their actions adds commands to more than one section, so that the
    // ranking has groups to mix.
    ports.screens = {.newNote = [] {}, .newFolder = [] {}, .openSearch = [] {}};
    const auto commands = buildAppCommands(ports);
    for (const std::string query : {"", "new", "o", "e"}) {
        // The two recent ids belong to different sections, and lifting both would split their
        // groups if the ranking did not regroup its rows.
        const auto ranked = rankCommands({}, commands, query, {"go.search", "view.new-tab"});
        std::vector<std::string> headers;
        for (std::size_t i = 0; i < ranked.size(); ++i) {
            if (startsPaletteSection(ranked, i)) {
                headers.push_back(ranked[i].group);
            }
        }
        // The set drops repeats, so the sizes are equal only when no group starts a section twice.
        std::set<std::string> distinct(headers.begin(), headers.end());
        EXPECT_EQ(distinct.size(), headers.size()) << "query '" << query << "'";
    }
    // Sections come in the order of their first row and rows keep their order inside them: A takes
    // 1 and 3, B takes 2 and 5, and C takes 4.
    const auto list = groupedBySection(
        {entry("1", "A"), entry("2", "B"), entry("3", "A"), entry("4", "C"), entry("5", "B")});
    EXPECT_EQ(ids(list), (std::vector<std::string>{"1", "3", "2", "5", "4"}));
}

// The screens' own commands: listed when their screen gave its action, run it, and follow the
// state they switch.
TEST(AppCommands, ScreenCommandsRunTheirScreensActions) {
    // The actions capture these locals by reference, so the test can switch a flag after the ports
    // are set, and each action leaves its name in ran.
    std::vector<std::string> ran;
    bool listShown = true;
    bool dark = false;
    bool noteOpen = false;
    AppCommandPorts ports;
    ports.screens = {
        .newNote = [&] { ran.push_back("new note"); },
        .newFolder = [&] { ran.push_back("new folder"); },
        .quickCapture = [&] { ran.push_back("capture"); },
        .openSearch = [&] { ran.push_back("search"); },
        .openQuickOpen = [&] { ran.push_back("quick open"); },
        .exportPdf = [&] { ran.push_back("pdf"); },
        .hasOpenNote = [&] { return noteOpen; },
        .toggleThoughtList = [&] { ran.push_back("list"); },
        .thoughtListShown = [&] { return listShown; },
        .toggleTheme = [&] { ran.push_back("theme"); },
        .darkTheme = [&] { return dark; },
    };
    const AppCommandContext wide{.windowWidth = 1400, .windowHeight = 900};
    // Builds the commands again on each call, because titles such as "Hide thought list" depend on
    // the state at that moment. The result is a copy, so it outlives the temporary list.
    const auto find = [&](const std::string& id) {
        for (const auto& c : buildAppCommands(ports)) {
            if (c.id == id) {
                return std::optional(c);
            }
        }
        return std::optional<AppCommand>();
    };
    for (const auto& [id, action] :
         std::vector<std::pair<std::string, std::string>>{{"thought.new", "new note"},
                                                          {"thought.new-folder", "new folder"},
                                                          {"thought.quick-capture", "capture"},
                                                          {"go.search", "search"},
                                                          {"go.quick-open", "quick open"},
                                                          {"thought.export-pdf", "pdf"},
                                                          {"view.toggle-thought-list", "list"},
                                                          {"view.toggle-theme", "theme"}}) {
        const auto command = find(id);
        ASSERT_TRUE(command) << id;
        // Cleared for each command, so the comparison below also fails if a command runs a second
        // action or none.
        ran.clear();
        // The command returns a task, which has to be run to its end before ran can be read.
        runUntilComplete(command->run(wide));
        EXPECT_EQ(ran, std::vector<std::string>{action}) << id;
    }
    EXPECT_FALSE(find("thought.export-pdf")->enabledIn(wide));  // no note open
    noteOpen = true;
    EXPECT_TRUE(find("thought.export-pdf")->enabledIn(wide));
    EXPECT_EQ(find("view.toggle-thought-list")->title, "Hide thought list");
    // The same command that is offered at width 1400 is disabled at 500, while its title still
    // follows listShown.
    EXPECT_FALSE(
        find("view.toggle-thought-list")->enabledIn({.windowWidth = 500, .windowHeight = 900}));
    listShown = false;
    EXPECT_EQ(find("view.toggle-thought-list")->title, "Show thought list");
    EXPECT_EQ(find("view.toggle-theme")->title, "Switch to dark theme");
    dark = true;
    EXPECT_EQ(find("view.toggle-theme")->title, "Switch to light theme");
    // "new" leads with the new note (New folder matches it as well), and the screen's action
    // replaces the home route's form of it.
    const auto ranked = rankCommands(wide, buildAppCommands(ports), "new", {});
    ASSERT_GE(ranked.size(), 2u);
    EXPECT_EQ(ranked[0].title, "New note");
    EXPECT_EQ(ranked[1].title, "New folder");
    // A query whose letters are only scattered through a command's words matches nothing.
    for (const auto& e : rankCommands(wide, buildAppCommands(ports), "home", {})) {
        // "Switch to light theme" does hold h, o, m and e in that order, from the end of "Switch"
        // through "to" to "theme". A match on letters in sequence alone would list it.
        EXPECT_NE(e.id, "view.toggle-theme");
        EXPECT_NE(e.id, "thought.export-pdf");
    }
    // Now both the home route and the newNote action could supply "thought.new", and exactly one
    // entry with that id may remain.
    ports.routeAvailable = [](std::string_view route) { return route == "home"; };
    const auto withHome = buildAppCommands(ports);
    EXPECT_EQ(std::count_if(withHome.begin(), withHome.end(),
                            [](const AppCommand& c) { return c.id == "thought.new"; }),
              1);
}

TEST(PaletteRanking, QueriesMatchTitlesCategoriesAndKeywords) {
    // The advanced views are on because go.calendar, which the "agenda" query looks for, is in the
    // list only then.
    const auto commands = buildAppCommands(everything(true));
    auto view = rankCommands({}, commands, "view", {});
    // These are the new, close and reopen tab commands and the two for sensitive notes. "Close
    // tab" has no "view" in its title, so the category has to match too.
    EXPECT_EQ(view.size(), 5u);
    for (const auto& e : view) {
        EXPECT_EQ(e.group, "View");
    }
    auto agenda = rankCommands({}, commands, "agenda", {});
    ASSERT_FALSE(agenda.empty());
    EXPECT_EQ(agenda[0].id, "go.calendar");
    EXPECT_TRUE(rankCommands({}, commands, "zzqx", {}).empty());
    // Each letter continues the one before it or starts a word.
    const auto titles = [&](std::string_view query) {
        std::vector<std::string> out;
        for (const auto& e : rankCommands({}, commands, query, {})) {
            out.push_back(e.title);
        }
        return out;
    };
    const auto has = [](const std::vector<std::string>& list, const std::string& title) {
        return std::find(list.begin(), list.end(), title) != list.end();
    };
    // Both letters start a word, New and note. In "new no" the letters run on inside the first
    // word and then start the second.
    EXPECT_TRUE(has(titles("nn"), "New note"));
    EXPECT_TRUE(has(titles("new no"), "New note"));
    EXPECT_TRUE(has(titles("NOTE"), "New note"));
    // The first letter, e, stands inside "New" and starts no word, so the query has nowhere to
    // begin.
    EXPECT_FALSE(has(titles("ewnt"), "New note"));
    EXPECT_FALSE(has(titles("home"), "Switch to dark theme"));
    // A recent command outranks an equal match.
    auto plain = rankCommands({}, commands, "go", {});
    auto recent = rankCommands({}, commands, "go", {"go.file-browser"});
    // Without recency another command leads, which shows that the recent id is what moves
    // go.file-browser to the top.
    EXPECT_NE(plain[0].id, "go.file-browser");
    EXPECT_EQ(recent[0].id, "go.file-browser");
    // A command's whole title, in any case, beats a recent near match.
    for (const char* typedTitle : {"go to settings", "Go to Settings", "  GO TO SETTINGS "}) {
        // The editor settings command has the newest place in the recent list, so a fully typed
        // title must weigh more than recency. Outer spaces and letter case do not count.
        const auto exact = rankCommands({}, commands, typedTitle, {"go.editor-settings"});
        ASSERT_FALSE(exact.empty());
        EXPECT_EQ(exact[0].id, "go.settings") << typedTitle;
    }
}

TEST(CommandRecency, MovesToFrontKeepsFortyAndPersists) {
    std::vector<std::string> stored = {"a", "b"};
    // The first function loads the list and the second saves it. Both work on stored, which
    // therefore shows what was persisted after each record call.
    CommandRecency recency([&] { return stored; },
                           [&](const std::vector<std::string>& ids) { stored = ids; });
    // An id already in the list is moved and not added again, so the size stays at two.
    recency.record("b");
    EXPECT_EQ(stored, (std::vector<std::string>{"b", "a"}));
    // Forty new ids on top of two make 42, and the two oldest are cut.
    for (int i = 0; i < 40; ++i) {
        recency.record("c" + std::to_string(i));
    }
    EXPECT_EQ(stored.size(), 40u);
    EXPECT_EQ(stored.front(), "c39");
    EXPECT_EQ(stored.back(), "c0");  // "b" and "a" fell off
    // No save function is given, which is enough here because this instance only reads.
    CommandRecency reloaded([&] { return stored; }, {});
    EXPECT_EQ(reloaded.ids(), stored);
    // The bonus falls by 3 for each place: 120 at the front, and 120 - 39 * 3 = 3 at the last of
    // 40 places. An id that is not in the list gets 0.
    EXPECT_EQ(recencyBonus(stored, "c39"), 120);
    EXPECT_EQ(recencyBonus(stored, "c0"), 3);
    EXPECT_EQ(recencyBonus(stored, "zz"), 0);
}

}  // namespace
}  // namespace kestrova::search
