// The home note list: sections by local calendar day, pinned first, and the inline folder tree.
#include "features/home_screen/logic/note_list_model.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "features/home_screen/logic/folder_crumbs.h"
#include "features/home_screen/logic/note_sections.h"

namespace kestrova::home {
namespace {

// Runs a test in a named time zone and restores the previous one.
class ZoneScope {
  public:
    explicit ZoneScope(const char* zone) {
        // The old value is copied at once, because the pointer from getenv may no longer be valid
        // after setenv.
        if (const char* tz = std::getenv("TZ")) {
            previous_ = tz;
        }
        setenv("TZ", zone, 1);
        // Changing the variable alone is not enough: tzset makes the C library take over the new
        // zone for local times. The destructor calls it again for the same reason.
        tzset();
    }
    // Restoring in the destructor also covers a test that leaves early through an ASSERT. The zone
    // belongs to the whole process, so a leftover one would change the dates of later tests.
    ~ZoneScope() {
        if (previous_.empty()) {
            unsetenv("TZ");
        } else {
            setenv("TZ", previous_.c_str(), 1);
        }
        tzset();
    }

  private:
    std::string previous_;
};

TEST(NoteSections, LabelsFollowLocalCalendarDays) {
    ZoneScope zone("Europe/Berlin");
    // One minute past midnight separates calendar days from elapsed time: 23:59 on the 14th is two
    // minutes ago and still "Yesterday".
    const DateTime now = DateTime::localFrom(2026, 6, 15, 0, 1);
    struct Case {
        DateTime created;
        bool pinned;
        const char* label;
    };
    // By day distance, 0 or less is "Today", 1 "Yesterday", 2 to 6 "Previous 7 days" and 7 to 29
    // "Previous 30 days". 9 June is 6 days back and 8 June is 7; 17 May is 29 back and 16 May is
    // 30, so it gets its month. An earlier year shows only the year, and a pin wins over any date.
    const Case cases[] = {
        {DateTime::localFrom(2026, 6, 15, 0, 0), false, "Today"},
        {DateTime::localFrom(2026, 6, 16, 9, 0), false, "Today"},  // later than now
        {DateTime::localFrom(2026, 6, 14, 23, 59), false, "Yesterday"},
        {DateTime::localFrom(2026, 6, 13, 0, 0), false, "Previous 7 days"},
        {DateTime::localFrom(2026, 6, 9, 12, 0), false, "Previous 7 days"},
        {DateTime::localFrom(2026, 6, 8, 23, 59), false, "Previous 30 days"},
        {DateTime::localFrom(2026, 5, 17, 8, 0), false, "Previous 30 days"},
        {DateTime::localFrom(2026, 5, 16, 8, 0), false, "May"},
        {DateTime::localFrom(2026, 1, 2, 8, 0), false, "January"},
        {DateTime::localFrom(2025, 12, 31, 8, 0), false, "2025"},
        {DateTime::localFrom(2024, 6, 15, 8, 0), true, "Pinned"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sectionLabel(c.created, c.pinned, now), c.label) << c.created.toIso8601String();
    }
}

TEST(NoteSections, AShortDayAtTheClockChangeIsStillOneDay) {
    ZoneScope zone("Europe/Berlin");
    // 29 March 2026 has 23 hours: midnight to midnight is less than 24 hours.
    const DateTime now = DateTime::localFrom(2026, 3, 30, 0, 30);
    // Only 23 hours and 20 minutes lie between the two times, so dividing the elapsed time by 24
    // hours would give 0 days.
    EXPECT_EQ(localDayDistance(DateTime::localFrom(2026, 3, 29, 0, 10), now), 1);
    EXPECT_EQ(sectionLabel(DateTime::localFrom(2026, 3, 29, 0, 10), false, now), "Yesterday");
    // 25 October 2026 has 25 hours.
    const DateTime autumn = DateTime::localFrom(2026, 10, 26, 23, 30);
    // Here the error would go the other way: 48 and a half hours have passed, which would divide
    // to 2 days although the dates are neighbours.
    EXPECT_EQ(localDayDistance(DateTime::localFrom(2026, 10, 25, 0, 0), autumn), 1);
    EXPECT_EQ(localDayDistance(DateTime::localFrom(2026, 10, 19, 0, 0), autumn), 7);
}

// A pinned note gets its creation time as the time of the pin.
db::Thought note(std::int64_t id, DateTime created, std::optional<std::int64_t> river = {},
                 bool pinned = false) {
    db::Thought t;
    t.id = id;
    t.createdAt = created;
    t.riverId = river;
    if (pinned) {
        t.pinnedAt = created;
    }
    return t;
}

db::River folder(std::int64_t id, std::string name, std::optional<std::int64_t> parent = {}) {
    db::River r;
    r.id = id;
    r.name = std::move(name);
    r.parentRiverId = parent;
    return r;
}

// Compact text of the entries: "#Today", "F2+" (open folder 2), "F3" (closed), "T7", "…2" (show
// 2 more), "∅5" (empty folder 5); nested rows carry their depth as leading dots.
std::string describe(const NoteListModel& model) {
    std::string out;
    for (const NoteListEntry& e : model.entries) {
        if (!out.empty()) {
            out += ' ';
        }
        // Depth is read from the number of guide colours, as there is one for each enclosing
        // folder.
        out += std::string(e.guideColors.size(), '.');
        switch (e.kind) {
            case NoteListEntryKind::sectionHeader:
                out += "#" + e.label;
                break;
            case NoteListEntryKind::folder:
                out += "F" + std::to_string(e.river->id) + (e.isExpanded ? "+" : "");
                break;
            case NoteListEntryKind::thought:
                out += "T" + std::to_string(e.thought->id);
                break;
            case NoteListEntryKind::folderMore:
                out += "…" + std::to_string(e.hiddenCount);
                break;
            case NoteListEntryKind::folderHint:
                // A hint row carries only the folder's id, which must be set for this kind of
                // entry.
                out += "∅" + std::to_string(*e.riverId);
                break;
        }
    }
    return out;
}

class NoteListModelTest : public ::testing::Test {
  protected:
    // The zone member is declared first, so UTC is in force before the body computes the local
    // time for now. It is also destroyed last.
    NoteListModelTest() : zone_("UTC") { input.now = DateTime::localFrom(2026, 6, 15, 12); }

    // The input holds pointers to the fixture's own containers, so a test can change them and
    // compose again to see the new list. The pointers are set on each call, which spares the tests
    // from doing it.
    NoteListModel compose() {
        input.notes = &notes;
        input.folders = &folders;
        input.expandedThoughts = &expanded;
        return composeNoteList(input);
    }

    ZoneScope zone_;
    NoteListInput input;
    std::vector<db::Thought> notes;
    std::vector<db::River> folders;
    notes::ExpandedRiverThoughts expanded;
};

TEST_F(NoteListModelTest, PinnedFirstThenSectionsByDay) {
    notes = {note(1, DateTime::localFrom(2026, 6, 15, 9)),
             note(2, DateTime::localFrom(2026, 6, 14, 9)),
             note(3, DateTime::localFrom(2025, 1, 1), {}, true),
             note(4, DateTime::localFrom(2026, 6, 14, 8))};
    const NoteListModel model = compose();
    // The pinned note is from 2025 and yet gets no "2025" section: a pin takes it out of the
    // sections by day.
    EXPECT_EQ(describe(model), "#Pinned T3 #Today T1 #Yesterday T2 T4");
    // The ids follow the order on screen, not the order of the input.
    EXPECT_EQ(model.visibleThoughtIds, (std::vector<std::int64_t>{3, 1, 2, 4}));
}

TEST_F(NoteListModelTest, HomeShowsTopLevelFoldersByNameWithOpenOnesInline) {
    folders = {folder(1, "zeta"), folder(2, "Alpha"), folder(3, "beta", 2), folder(4, "Empty", 2)};
    input.expanded = {2, 4};
    // A folder being open and its notes being loaded are separate facts. The set riverIds names
    // the loaded ones; folder 4 is in it without any notes, which is what makes it known to be
    // empty.
    expanded.riverIds = {2, 4};
    expanded.thoughtsByRiver[2] = {note(20, input.now, 2)};
    notes = {note(9, input.now)};
    // Sub-folders come before notes inside an open folder, and names sort without regard to case:
    // "beta" stands before "Empty", although a plain byte comparison would put the capital first.
    EXPECT_EQ(describe(compose()), "F2+ .F3 .F4+ ..∅4 .T20 F1 #Today T9");

    // A phone-sized Home and a shown sidebar leave the folders out.
    input.phoneSized = true;
    EXPECT_EQ(describe(compose()), "#Today T9");
    input.phoneSized = false;
    input.sidebarShown = true;
    EXPECT_EQ(describe(compose()), "#Today T9");
}

TEST_F(NoteListModelTest, AnEmptyFolderIsHauntedOnlyAtTheHeightOfHalloween) {
    folders = {folder(1, "Empty")};
    input.expanded = {1};
    expanded.riverIds = {1};
    const auto hint = [&] {
        // The model is kept in a local because the loop runs over its entries, which must live as
        // long as the loop does.
        const NoteListModel model = compose();
        for (const NoteListEntry& e : model.entries) {
            if (e.kind == NoteListEntryKind::folderHint) {
                return std::pair(e.label, e.haunted);
            }
        }
        // A missing hint yields "none", so the comparison fails with a readable value.
        return std::pair(std::string("none"), false);
    };
    EXPECT_EQ(hint(), std::pair(std::string("Empty folder"), false));
    input.halloween = true;
    EXPECT_EQ(hint(), std::pair(std::string("Nothing here… or is there?"), true));
}

TEST_F(NoteListModelTest, AFolderViewListsItsSubFoldersAndNeverItself) {
    // 1 → 2 → 3 → 1 is a loop in the parent links.
    folders = {folder(1, "a", 3), folder(2, "b", 1), folder(3, "c", 2)};
    input.selectedRiverId = 1;
    input.expanded = {2, 3};
    expanded.riverIds = {2, 3};
    notes = {note(5, input.now, 1)};
    // The walk goes from 1 to 2 to 3 and would return to 1 from there. The viewed folder is
    // skipped, which ends the loop and leaves 3 without content, so it shows the empty hint.
    EXPECT_EQ(describe(compose()), "F2+ .F3+ ..∅3 #Today T5");
}

TEST_F(NoteListModelTest, AnOpenFolderShowsFiveNotesOnTheDesktopUntilAskedForMore) {
    folders = {folder(1, "Work")};
    input.expanded = {1};
    expanded.riverIds = {1};
    for (int i = 1; i <= 8; ++i) {
        expanded.thoughtsByRiver[1].push_back(note(i, input.now, 1));
    }
    // The first five notes are shown and 7 as well, because it is open in a pane. That leaves 6
    // and 8, so the row offers 2 more.
    input.paneThoughtIds = {7};  // shown in an editor pane: kept visible
    EXPECT_EQ(describe(compose()), "F1+ .T1 .T2 .T3 .T4 .T5 .T7 .…2");
    input.showAll = {1};
    // With all notes shown the row stays, now to fold the list again. Its count is 3, the 8 notes
    // less the first five.
    EXPECT_EQ(describe(compose()), "F1+ .T1 .T2 .T3 .T4 .T5 .T6 .T7 .T8 .…3");
    input.showAll.clear();
    input.desktopList = false;
    // Outside the desktop list there is no limit and so no row to show more.
    EXPECT_EQ(describe(compose()), "F1+ .T1 .T2 .T3 .T4 .T5 .T6 .T7 .T8");
    EXPECT_EQ(showMoreAccessibleLabel(2, false), "Show 2 more notes");
    EXPECT_EQ(showMoreAccessibleLabel(1, false), "Show 1 more note");
    // When the list is fully shown the number plays no part in the label.
    EXPECT_EQ(showMoreAccessibleLabel(3, true), "Show less");
}

TEST_F(NoteListModelTest, AFolderWhoseNotesAreLoadingShowsOnlyItsSubFolders) {
    folders = {folder(1, "Work"), folder(2, "Sub", 1)};
    input.expanded = {1};
    // The folder is open but missing from riverIds, so its notes are not known yet. No empty hint
    // may appear, as that would claim there are none.
    EXPECT_EQ(describe(compose()), "F1+ .F2");
}

TEST_F(NoteListModelTest, DeepTreesKeepEveryGuideColour) {
    for (int i = 1; i <= 8; ++i) {
        // Each folder lies in the one before it, so the eighth has seven ancestors. The explicit
        // optional type is needed because both sides of the conditional must share one.
        folders.push_back(folder(i, "f" + std::to_string(i),
                                 i == 1 ? std::nullopt : std::optional<std::int64_t>(i - 1)));
        input.expanded.insert(i);
    }
    const NoteListModel model = compose();
    // None of the folders is loaded, so no hint or note rows add to the eight folder rows.
    ASSERT_EQ(model.entries.size(), 8u);
    EXPECT_EQ(model.entries.back().guideColors.size(), 7u);
}

}  // namespace
}  // namespace kestrova::home

namespace kestrova::home {
namespace {

TEST(FolderCrumbs, ChainsAndWhenTheBarShows) {
    const std::vector<db::River> folders{folder(1, "top"),
                                         folder(2, "mid", 1),
                                         folder(3, "leaf", 2),
                                         folder(4, "orphan", 99),
                                         folder(5, "a", 6),
                                         folder(6, "b", 5),
                                         folder(7, "child of orphan", 4)};
    const auto names = [](const FolderCrumbs& c) {
        std::string out;
        // The chain holds pointers to folders of the given list, so that list must outlive the
        // crumbs.
        for (const db::River* r : c.chain) {
            out += (out.empty() ? "" : ">") + r->name;
        }
        return (c.reachesTop ? "Home>" : "") + out;
    };
    // The chain runs from the top down to the asked folder. "Home" stands in front only when the
    // walk up ended at a folder without a parent.
    EXPECT_EQ(names(folderCrumbs(folders, 3)), "Home>top>mid>leaf");
    EXPECT_EQ(names(folderCrumbs(folders, 5)), "b>a");  // a loop: each once, no Home
    // Folder 4 names parent 99, which is not in the list. The chain starts at 4 and does not claim
    // to reach the top.
    EXPECT_EQ(names(folderCrumbs(folders, 7)), "orphan>child of orphan");
    // An unknown folder gives an empty chain without Home, so there is no chip at all.
    EXPECT_EQ(folderCrumbs(folders, 42).chipCount(), 0);

    EXPECT_FALSE(crumbBarShown(folderCrumbs(folders, 1), true));  // top level, sidebar
    EXPECT_TRUE(crumbBarShown(folderCrumbs(folders, 1), false));  // Home > top
    EXPECT_TRUE(crumbBarShown(folderCrumbs(folders, 3), true));
    // A single chip offers no other place to go. With one folder more in the chain, as in the next
    // check, the bar appears even though the top is missing.
    EXPECT_FALSE(crumbBarShown(folderCrumbs(folders, 4), false));  // lone, missing parent
    EXPECT_TRUE(crumbBarShown(folderCrumbs(folders, 7), false));

    // Folders dragged on Home: a nested one or a top-level one kept out of Home; not one that is
    // there already, nor an unknown one.
    std::vector<db::River> withHome = folders;
    withHome[0].showInHome = true;
    db::River hidden = folder(8, "hidden");
    hidden.showInHome = false;
    withHome.push_back(hidden);
    // Being nested is enough to be accepted; for a top-level folder the showInHome flag decides,
    // as 8 and 1 show.
    EXPECT_TRUE(homeCrumbAcceptsFolder(withHome, 2));
    EXPECT_TRUE(homeCrumbAcceptsFolder(withHome, 8));
    EXPECT_FALSE(homeCrumbAcceptsFolder(withHome, 1));
    EXPECT_FALSE(homeCrumbAcceptsFolder(withHome, 42));
}

}  // namespace
}  // namespace kestrova::home
