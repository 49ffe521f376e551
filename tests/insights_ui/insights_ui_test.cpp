// The insights views under the virtual display, driven with the real pointer: the ingest screen
// of a fixture insight, the twin editor importing a selection with its citation and leaving with
// Save, and the chip and sources list the note editor shows.
#include <gtkmm/label.h>

#include "features/insights/widgets/insight_ingest_screen.h"
#include "features/insights/widgets/insight_source_chip.h"
#include "features/insights/widgets/insight_sources_section.h"
#include "features/insights/widgets/source_row.h"
#include "features/insights/widgets/twin_editor_screen.h"
#include "insights_ui_support.h"

namespace kestrova::insights::testing {
namespace {

using thought_editor::view::ThoughtEditorPage;

// Follows one ingest screen from nothing processed, through a source processed outside it, to a
// click on a row. The click has to come back through the host's openTwin callback, which is the
// one sign here that a row was activated.
TEST_F(InsightsUi, IngestScreenListsTheSourcesStillToProcess) {
    makeInsight(3);
    std::optional<std::pair<std::int64_t, std::int64_t>> opened;
    InsightsHost host;
    host.openTwin = [&](std::int64_t i, std::int64_t s) { opened = {i, s}; };
    // The reference is taken before the unique_ptr is moved away. After showInWindow the test
    // reaches the screen through it alone, and owned must not be used again.
    auto owned = std::make_unique<InsightIngestScreen>(*container, insight, host);
    InsightIngestScreen& screen = *owned;
    showInWindow(std::move(owned), 1600, 900);
    ASSERT_TRUE(until([&] { return screen.shownState() == "list"; }));
    EXPECT_EQ(screen.summary().get_text(), "0/3 processed");
    ASSERT_EQ(screen.rows().size(), 3u);
    screenshot("ingest-light-1600");
    // The theme runtime is one shared instance, so the switch reaches the screen already on show;
    // the second screenshot needs no rebuilt widget.
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
    resize(500, 800);
    screenshot("ingest-dark-500");

    // A source processed elsewhere moves the summary on the next emission.
    wait(insights().ensureCitationNumber(sources[1]));
    wait(insights().markIngested(sources[1]));
    // The summary is what the test waits on, and the order of the rows is read straight after it.
    // One of three sources now counts, so "0/3" becomes "1/3".
    ASSERT_TRUE(until([&] { return screen.summary().get_text() == "1/3 processed"; }));
    // Now cited, it leads the list.
    EXPECT_EQ(screen.rows().front().first, sources[1]);

    // The list may be built once more (the summary's row moved) while the click travels: click
    // the last row as it stands until it opens, as a user clicks again.
    ASSERT_TRUE(until(
        [&] {
            // This runs on every poll. Once the callback has filled opened no further click is
            // sent, and the check for empty rows keeps back() from being called on an empty list
            // while it is rebuilt.
            if (!opened && !screen.rows().empty()) {
                Gtk::Widget* row = screen.rows().back().second;
                // A row that is not mapped or not yet laid out has no real area, and GTK reports a
                // width of 1 before the first allocation. Clicking its centre then would miss it.
                if (row->get_mapped() && row->get_allocated_width() > 1) {
                    gtk_test::clickCentre(GTK_WIDGET(row->gobj()));
                    // The result of this inner wait is ignored on purpose: a click lost to a
                    // rebuild just leads to another round. With 500 here and 5000 outside there is
                    // room for about ten tries.
                    until([&] { return opened.has_value(); }, 500);
                }
            }
            return opened.has_value();
        },
        5000));
    EXPECT_EQ(opened->first, insight);
}

TEST_F(InsightsUi, IngestScreenWithoutLiveSourcesShowsItsEmptyState) {
    makeInsight(1);
    // The insight's single source is deleted before the screen is built, so the first load already
    // finds nothing to list, while the insight itself still exists.
    wait(thoughts->deleteThought(sources[0]));
    auto owned = std::make_unique<InsightIngestScreen>(*container, insight, InsightsHost{});
    InsightIngestScreen& screen = *owned;
    showInWindow(std::move(owned), 800, 600);
    EXPECT_TRUE(until([&] { return screen.shownState() == "empty"; }));
}

// Of two sources one is marked sensitive. It has to be missing from the rows and from the total as
// well, so the summary reads "0/1" and not "0/2".
TEST_F(InsightsUi, ASourceTheLockHidesStaysOutOfTheList) {
    makeInsight(2);
    wait(thoughts->setThoughtSensitive(sources[0], true));  // marked after it was dropped in
    auto owned = std::make_unique<InsightIngestScreen>(*container, insight, InsightsHost{});
    InsightIngestScreen& screen = *owned;
    showInWindow(std::move(owned), 800, 600);
    ASSERT_TRUE(until([&] { return screen.shownState() == "list"; }));
    ASSERT_EQ(screen.rows().size(), 1u);
    EXPECT_EQ(screen.rows().front().first, sources[1]);
    EXPECT_EQ(screen.summary().get_text(), "0/1 processed");
}

// Detaches a source through its row's menu, then checks both ends: the section drops the row by
// itself, and the stored note stays readable but no longer names an insight.
TEST_F(InsightsUi, ReturnToRiverTakesTheSourceOutOfTheList) {
    makeInsight(2);
    auto owned = std::make_unique<InsightSourcesSection>(*container, insight, InsightsHost{});
    InsightSourcesSection& section = *owned;
    showInWindow(std::move(owned), 800, 400);
    ASSERT_TRUE(until([&] { return section.shownIds().size() == 2; }));
    auto* sourceRow =
        gtk_test::findNamed<SourceRow>(section, "insight-source-row-" + std::to_string(sources[0]));
    ASSERT_NE(sourceRow, nullptr);
    // A row wider than 360 shows its folder and date.
    EXPECT_TRUE(until([&] { return sourceRow->details().get_visible(); }, 3000));
    // find gives 0 only when the text starts with the folder and the middle dot. The date behind
    // them is left out of the check because it depends on when the test runs.
    EXPECT_EQ(sourceRow->details().get_text().find("Home \u00b7 "), 0u);
    auto items = sourceRow->menu().get_children();
    ASSERT_EQ(items.size(), 3u);
    // Index 2 is within bounds because the size was asserted to be 3. The item is activated
    // directly, without opening the menu on screen.
    items[2]->activate();  // "Return to river"
    ASSERT_TRUE(until([&] { return section.shownIds().size() == 1; }));
    EXPECT_FALSE(row(sources[0]).insightId.has_value());
}

// Runs the whole path of an import: open, select in the source pane, import, check the highlight,
// save, then read both notes back from storage. Each step waits for the visible result of the one
// before, since the panes load and update on the main loop.
TEST_F(InsightsUi, TwinEditorImportsASelectionWithItsCitationAndSaves) {
    makeInsight(1);
    const std::int64_t source = sources[0];
    bool popped = false;
    InsightsHost host;
    host.pop = [&] { popped = true; };
    std::vector<std::string> toasts;
    host.toast = [&](Gtk::Widget&, const std::string& m, bool) { toasts.push_back(m); };
    // Both panes are built by the same helper with its default options; the flag that tells the
    // source pane from the insight's is ignored here.
    host.embeddedEditor = [this](std::int64_t id, thought_editor::ThoughtEditorController* c,
                                 bool) { return editorPage(id, c); };
    auto owned = std::make_unique<TwinEditorScreen>(*container, insight, source, host);
    TwinEditorScreen& screen = *owned;
    showInWindow(std::move(owned), 1400, 800);
    ASSERT_TRUE(until([&] { return screen.loaded(); }));
    // The dropped source had no number: opening gave it the insight's next one.
    EXPECT_EQ(screen.citationNumber(), 1);
    // The number must be in the stored row too, not just on the screen, because the saved citation
    // refers to it.
    EXPECT_EQ(row(source).sourceCitationNumber, 1);
    EXPECT_EQ(screen.title().get_text(), "Ingest source \u00b7 [1]");
    ASSERT_TRUE(until([&] { return screen.sideBySide(); }));
    EXPECT_FALSE(screen.importButton().get_visible());  // nothing selected yet

    // Select "quick brown" in the source pane as a user would, with the pointer.
    auto* sourcePage =
        gtk_test::findNamed<ThoughtEditorPage>(screen, "twin-source-" + std::to_string(source));
    ASSERT_NE(sourcePage, nullptr);
    ASSERT_TRUE(until([&] { return sourcePage->documentView() != nullptr; }));
    auto& view = *sourcePage->documentView();
    auto buffer = view.get_buffer();
    // The view can exist before its text is loaded. Without this wait find could return npos, and
    // the offsets below would be meaningless.
    ASSERT_TRUE(until([&] { return buffer->get_text().find("quick") != Glib::ustring::npos; }));
    const auto text = buffer->get_text();
    // Glib::ustring counts characters, as text iterator offsets do, so the two can be mixed. Byte
    // offsets from a std::string would drift after the first non-ASCII character.
    auto from = buffer->get_iter_at_offset(static_cast<int>(text.find("quick")));
    // Adding 5, the length of "brown", puts the end just behind the word. If "quick" starts at 10,
    // "brown" starts at 16 and the end is 21, which covers the 11 characters of "quick brown".
    auto to = buffer->get_iter_at_offset(static_cast<int>(text.find("brown") + 5));
    Gdk::Rectangle a, b;
    view.get_iter_location(from, a);
    view.get_iter_location(to, b);
    int ax = 0, ay = 0, bx = 0, by = 0;
    // Iterator locations are in buffer coordinates, which ignore scrolling and margins, while the
    // pointer helper needs widget coordinates. Half the height aims at the middle of the line,
    // away from its neighbours.
    view.buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, a.get_x(), a.get_y() + a.get_height() / 2,
                                 ax, ay);
    view.buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, b.get_x(), b.get_y() + b.get_height() / 2,
                                 bx, by);
    // One pixel to the right of the edge lands inside the "q", so the selection starts before that
    // letter. The stop halfway with the button held makes the movement a drag and not a single
    // jump.
    gtk_test::pointerTo(GTK_WIDGET(view.gobj()), ax + 1, ay);
    gtk_test::button(true);
    gtk_test::pointerTo(GTK_WIDGET(view.gobj()), (ax + bx) / 2, ay);
    gtk_test::pointerTo(GTK_WIDGET(view.gobj()), bx, by);
    gtk_test::button(false);
    ASSERT_TRUE(until([&] { return screen.importButton().get_visible(); }, 4000));

    gtk_test::clickCentre(GTK_WIDGET(screen.importButton().gobj()));
    // The insight's page is looked up again on each poll and every step is checked for null, so
    // the wait holds even while the page or its view is not there yet.
    ASSERT_TRUE(until([&] {
        auto* insightPage = gtk_test::findNamed<ThoughtEditorPage>(
            screen, "twin-insight-" + std::to_string(insight));
        return insightPage && insightPage->documentView() &&
               insightPage->documentView()->get_buffer()->get_text().find("quick brown") !=
                   Glib::ustring::npos;
    }));
    screenshot("twin-import-light-1400");
    EXPECT_TRUE(toasts.empty());

    // The imported passage is drawn in the theme's twin-editor highlight; its marker is not.
    auto* insightView =
        gtk_test::findNamed<ThoughtEditorPage>(screen, "twin-insight-" + std::to_string(insight))
            ->documentView();
    // Gives the colour the first match of needle is drawn in, packed as alpha, red, green, blue
    // from the top byte down. It is empty when the text is absent or no tag there sets a
    // foreground.
    auto shownColour = [&](const std::string& needle) -> std::optional<std::uint32_t> {
        auto buf = insightView->get_buffer();
        const auto offset = buf->get_text().find(needle);
        if (offset == Glib::ustring::npos) {
            return std::nullopt;
        }
        std::optional<std::uint32_t> colour;
        // Tags come lowest priority first: the last foreground is the one drawn.
        for (const auto& tag : buf->get_iter_at_offset(static_cast<int>(offset)).get_tags()) {
            // A tag may set only a background or a font. Skipping those keeps them from replacing
            // the colour found so far with a default one.
            if (tag->property_foreground_set()) {
                const Gdk::RGBA c = tag->property_foreground_rgba();
                // Channels run from 0 to 1, and adding 0.5 before the cast rounds instead of
                // cutting off. A red of 222/255 gives 222.5 and so 222, which is the DE in
                // 0xFFDE7FAE.
                auto byte = [](double v) { return static_cast<std::uint32_t>(v * 255 + 0.5); };
                colour = byte(c.get_alpha()) << 24 | byte(c.get_red()) << 16 |
                         byte(c.get_green()) << 8 | byte(c.get_blue());
            }
        }
        return colour;
    };
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
    // Polled because the tags are recoloured after the theme switch, not necessarily within the
    // call.
    EXPECT_TRUE(until([&] { return shownColour("quick") == 0xFFDE7FAEu; }))
        << std::hex << shownColour("quick").value_or(0);
    EXPECT_NE(shownColour("[1]"), std::optional<std::uint32_t>(0xFFDE7FAEu));

    gtk_test::clickCentre(GTK_WIDGET(screen.saveButton().gobj()));
    ASSERT_TRUE(until([&] { return popped; }));
    // Read from storage after the editor has popped, so these checks cover what Save wrote and not
    // what the buffer shows.
    const auto saved = row(insight);
    EXPECT_NE(saved.body.find("quick brown"), std::string::npos) << saved.body;
    EXPECT_NE(saved.body.find("kestro-citation:1"), std::string::npos) << saved.body;
    EXPECT_EQ(saved.body.find("twin"), std::string::npos) << "the highlight is never stored";
    const auto processed = row(source);
    EXPECT_TRUE(processed.ingestedAt.has_value());
    EXPECT_FALSE(processed.sourceQuickAbsorbed);  // now a cited source
}

// The source is detached before the editor opens. The editor must then show exactly one toast,
// flagged as an error, and pop by itself without ever counting as loaded.
TEST_F(InsightsUi, TwinEditorOfASourceThatLeftItsInsightSaysSoAndCloses) {
    makeInsight(1);
    wait(insights().removeSource(sources[0]));
    bool popped = false;
    std::vector<std::pair<std::string, bool>> toasts;
    InsightsHost host;
    host.pop = [&] { popped = true; };
    host.toast = [&](Gtk::Widget&, const std::string& m, bool error) {
        toasts.emplace_back(m, error);
    };
    auto owned = std::make_unique<TwinEditorScreen>(*container, insight, sources[0], host);
    TwinEditorScreen& screen = *owned;
    showInWindow(std::move(owned), 1000, 700);
    ASSERT_TRUE(until([&] { return popped; }));
    EXPECT_FALSE(screen.loaded());
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].first, "This source is no longer attached to the insight.");
    EXPECT_TRUE(toasts[0].second);
    EXPECT_FALSE(row(sources[0]).sourceCitationNumber.has_value());  // no number handed out
}

// The source pane's menu offers "Remove" (the insight's pane does not); pressing it takes the
// note out of the insight's sources and closes the twin editor as the app's pane does.
TEST_F(InsightsUi, TwinSourcePaneRemovesTheNoteFromTheInsight) {
    makeInsight(2);
    const std::int64_t source = sources[0];
    int left = 0;
    InsightsHost host;
    // The source pane alone is given leaveEditor, so left counts how often that pane asked to be
    // closed. It is captured by reference and has to outlive the screen's callbacks.
    host.embeddedEditor = [this, &left](std::int64_t id, thought_editor::ThoughtEditorController* c,
                                        bool sourcePane) {
        thought_editor::view::ThoughtEditorPageOptions o;
        o.isSourcePane = sourcePane;
        if (sourcePane) {
            o.leaveEditor = [&left] { ++left; };
        }
        return editorPage(id, c, std::move(o));
    };
    auto owned = std::make_unique<TwinEditorScreen>(*container, insight, source, host);
    TwinEditorScreen& screen = *owned;
    showInWindow(std::move(owned), 1400, 800);
    ASSERT_TRUE(until([&] { return screen.loaded(); }));
    auto* sourcePage =
        gtk_test::findNamed<ThoughtEditorPage>(screen, "twin-source-" + std::to_string(source));
    auto* insightPage =
        gtk_test::findNamed<ThoughtEditorPage>(screen, "twin-insight-" + std::to_string(insight));
    ASSERT_NE(sourcePage, nullptr);
    ASSERT_NE(insightPage, nullptr);
    // Returns the tile for removing a source only when it is enabled. A null result therefore
    // means that the page offers no usable one, whether it is missing or disabled.
    auto removeTile = [](ThoughtEditorPage& page) -> design::AppContextualActionButton* {
        for (const auto& [button, widget] : page.actionsMenu().buttons()) {
            if (button.action == thought_editor::NoteAction::removeSource) {
                return button.enabled ? widget : nullptr;
            }
        }
        return nullptr;
    };
    gtk_test::clickCentre(GTK_WIDGET(insightPage->actionsButton().gobj()));
    ASSERT_TRUE(until([&] { return insightPage->actionsMenu().menuShown(); }));
    EXPECT_EQ(removeTile(*insightPage), nullptr);
    // The insight's menu is closed again before the other pane's button is clicked, so that just
    // one menu is open at a time.
    insightPage->actionsMenu().toggle();

    gtk_test::clickCentre(GTK_WIDGET(sourcePage->actionsButton().gobj()));
    ASSERT_TRUE(until([&] { return sourcePage->actionsMenu().menuShown(); }));
    design::AppContextualActionButton* remove = removeTile(*sourcePage);
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->get_tooltip_text(), "Remove as source");
    gtk_test::clickCentre(GTK_WIDGET(remove->gobj()));
    ASSERT_TRUE(until([&] { return left == 1; }));
    // Removing cuts only the link: the note has no insight any more but is not deleted, and the
    // second source stays attached.
    EXPECT_FALSE(row(source).insightId.has_value());
    EXPECT_FALSE(row(source).deleted);
    EXPECT_EQ(row(sources[1]).insightId, insight);
}

// Opens two editors in turn on the same insight, one per source. The counters run on across both,
// so the second close is expected to bring pops to 2 while asked goes from 0 to 1.
TEST_F(InsightsUi, TwinEditorCloseAsksOnlyAfterAChangeAndDiscardRestoresTheInsight) {
    makeInsight(2);
    // Taken before any editor opens; the restored title and body are compared with this copy at
    // the end.
    const auto opening = row(insight);
    int asked = 0;
    int pops = 0;
    InsightsHost host;
    host.pop = [&] { ++pops; };
    host.embeddedEditor = [this](std::int64_t id, thought_editor::ThoughtEditorController* c,
                                 bool) { return editorPage(id, c); };
    bool pillShown = false;
    // Stands in for the discard dialog and answers at once. The pill has to be looked up in here,
    // while the close is still waiting for the answer; afterwards the screen is on its way out.
    auto askDiscard = [&](Gtk::Widget& page) -> Task<CloseChoice> {
        ++asked;
        // While the close runs the bar shows the prism "Closing …" pill.
        auto* pill = gtk_test::findOfType<design::PrismStatusPill>(page);
        pillShown = pill != nullptr && pill->get_visible();
        co_return CloseChoice::discard;
    };

    // Unchanged: the close marks the source processed without asking.
    {
        auto owned =
            std::make_unique<TwinEditorScreen>(*container, insight, sources[0], host, askDiscard);
        TwinEditorScreen& screen = *owned;
        showInWindow(std::move(owned), 1400, 800);
        ASSERT_TRUE(until([&] { return screen.loaded(); }));
        gtk_test::clickCentre(GTK_WIDGET(screen.closeButton().gobj()));
        ASSERT_TRUE(until([&] { return pops == 1; }));
        EXPECT_EQ(asked, 0);
        EXPECT_TRUE(row(sources[0]).ingestedAt.has_value());
    }
    // The first editor is taken out and its window released before the second one is built, so
    // that each gets a window of its own.
    window->remove();
    shown.reset();
    window.reset();

    // After an import: asked, and Discard puts the opening text back and leaves the source
    // unprocessed.
    auto owned =
        std::make_unique<TwinEditorScreen>(*container, insight, sources[1], host, askDiscard);
    TwinEditorScreen& screen = *owned;
    showInWindow(std::move(owned), 1400, 800);
    // Being loaded is not enough here: the text is inserted through the controller, which must
    // first be bound to its editor.
    ASSERT_TRUE(until([&] { return screen.loaded() && screen.insightController().isBound(); }));
    // This changes the insight without the pointer, which is all the close needs to see. The
    // citation number can be dereferenced because a loaded editor has given the source one.
    screen.insightController().insertAttributedText("imported ", *screen.citationNumber());
    gtk_test::clickCentre(GTK_WIDGET(screen.closeButton().gobj()));
    ASSERT_TRUE(until([&] { return pops == 2; }));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(pillShown);
    const auto restored = row(insight);
    EXPECT_EQ(restored.body, opening.body);
    EXPECT_EQ(restored.title, opening.title);
    EXPECT_FALSE(row(sources[1]).ingestedAt.has_value());
}

// At a width of 500 the panes no longer stand side by side. Segment 1 is the insight and segment 0
// the source, and a click on the source's segment has to swap them.
TEST_F(InsightsUi, TwinEditorOnANarrowWindowShowsOnePaneAtATime) {
    makeInsight(1);
    InsightsHost host;
    host.embeddedEditor = [this](std::int64_t id, thought_editor::ThoughtEditorController* c,
                                 bool) { return editorPage(id, c); };
    auto owned = std::make_unique<TwinEditorScreen>(*container, insight, sources[0], host);
    TwinEditorScreen& screen = *owned;
    showInWindow(std::move(owned), 500, 800);
    ASSERT_TRUE(until([&] { return screen.loaded() && !screen.sideBySide(); }));
    EXPECT_EQ(screen.segment(), 1);  // the insight first
    auto* sourcePage = gtk_test::findNamed(screen, "twin-source-" + std::to_string(sources[0]));
    ASSERT_NE(sourcePage, nullptr);
    // is_visible also takes the parents into account, so the page counts as hidden even if only a
    // container around it is. The page itself exists from the start.
    EXPECT_FALSE(sourcePage->is_visible());
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
    screenshot("twin-dark-500");
    // The segment must be mapped and drawable before the click, or the pointer would have nothing
    // to hit.
    ASSERT_TRUE(until([&] { return screen.sourceSegment().get_is_drawable(); }, 3000));
    gtk_test::clickCentre(GTK_WIDGET(screen.sourceSegment().gobj()));
    ASSERT_TRUE(until([&] { return screen.segment() == 0 && sourcePage->is_visible(); }, 3000));
}

// Starts on a source note, follows its chip to the insight within the same page, and then checks
// that the sources section has appeared and where it sits.
TEST_F(InsightsUi, EditorShowsTheSourceChipAndTheInsightsSources) {
    makeInsight(2);
    thought_editor::view::ThoughtEditorPageOptions options;
    options.insightSourceChip = [this](std::int64_t id, std::function<void()> open) {
        return makeInsightSourceChip(*container, id, std::move(open));
    };
    options.insightSourcesSection = [this](std::int64_t id) {
        return Gtk::make_managed<InsightSourcesSection>(*container, id, InsightsHost{});
    };
    auto owned = editorPage(sources[0], nullptr, options);
    // A cast to a reference throws if the helper returned another kind of widget, so no null check
    // is needed. As above, the reference is taken before ownership moves on.
    auto& page = dynamic_cast<ThoughtEditorPage&>(*owned);
    showInWindow(std::move(owned), 1600, 900);
    InsightSourceChip* chip = nullptr;
    // The chip is searched for on each poll because it may appear only after the note has loaded;
    // the pointer kept is the one that passed all three checks.
    ASSERT_TRUE(until([&] {
        chip = gtk_test::findNamed<InsightSourceChip>(page, "insight-source-chip");
        return chip && chip->get_visible() && chip->get_is_drawable();
    }));
    EXPECT_EQ(chip->label().get_text(), "Source of: Reading notes");
    screenshot("editor-source-chip-light-1600");

    // A tap opens the insight in place, which lists its sources under the document.
    gtk_test::clickCentre(GTK_WIDGET(chip->gobj()));
    ASSERT_TRUE(until([&] { return page.state().activeThoughtId() == insight; }));
    InsightSourcesSection* section = nullptr;
    ASSERT_TRUE(until([&] {
        section = gtk_test::findNamed<InsightSourcesSection>(page, "insight-sources-section");
        return section && section->get_visible();
    }));
    EXPECT_EQ(section->summary().get_text(), "0/2 processed");
    EXPECT_EQ(section->shownIds().size(), 2u);
    // Under the insight's text, inside the view that scrolls it.
    auto* view = page.documentView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(section->is_ancestor(*view));
    // Gives the bottom edge of the last line in the view's widget coordinates. It is worked out
    // anew on every call, since wrapping and layout can still move the text.
    auto textEnd = [&] {
        Gdk::Rectangle end;
        view->get_iter_location(view->get_buffer()->end(), end);
        int x = 0, y = 0;
        view->buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, 0, end.get_y() + end.get_height(), x,
                                      y);
        return y;
    };
    // Starting at -1 makes a section that was never placed easy to tell apart in the failure
    // message.
    int sectionX = 0, sectionY = -1;
    EXPECT_TRUE(until([&] {
        // translate_coordinates fails while the widgets are not realized, and the positions are
        // compared only once it succeeds. The section's top may lie 0 to 79 pixels below the text:
        // with the text ending at 200, anything from 200 to 279 passes.
        return section->translate_coordinates(*view, 0, 0, sectionX, sectionY) &&
               sectionY >= textEnd() && sectionY < textEnd() + 80;
    })) << "the section at "
        << sectionY << ", the text ends at " << textEnd();
    // The page now shows the insight, which is not a source itself, so the chip from the previous
    // note has to be gone altogether and not merely hidden.
    EXPECT_EQ(gtk_test::findNamed<InsightSourceChip>(page, "insight-source-chip"), nullptr);
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
    resize(500, 900);
    screenshot("editor-sources-dark-500");
}

}  // namespace
}  // namespace kestrova::insights::testing
