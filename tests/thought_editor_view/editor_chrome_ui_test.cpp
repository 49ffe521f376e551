// The page's header and selection toolbar: the breadcrumb reads the folder or "Home" and fades
// as the note scrolls, the floating toolbar follows an expanded selection (its Bold is marked
// when a selected word is bold) and runs its commands, Link adds a web link, and "Link a note"
// needs a caret and links a picked note by its title.
#include <gtkmm/clipboard.h>

#include <gtkmm/icontheme.h>
#include "design/widgets/theme_session.h"
#include "features/thought_editor/state/editor_toolbar.h"
#include "notes/repositories/rivers_repository.h"
#include "page_fixture.h"

namespace kestrova::thought_editor::view {
namespace {

TEST(EditorToolbarRules, BreadcrumbAndToolbarTable) {
    EXPECT_EQ(breadcrumbLabel(std::nullopt), "Home");
    EXPECT_EQ(breadcrumbLabel("Garden"), "Garden");
    // Full at the top, half gone at 12 and gone by 30. The limit for taps lies between the
    // opacities at 22 and 22.9, and the two checks below hold it from both sides.
    EXPECT_DOUBLE_EQ(breadcrumbOpacity(0), 1);
    EXPECT_DOUBLE_EQ(breadcrumbOpacity(12), 0.5);
    EXPECT_DOUBLE_EQ(breadcrumbOpacity(30), 0);
    EXPECT_TRUE(breadcrumbTakesTaps(breadcrumbOpacity(22)));
    EXPECT_FALSE(breadcrumbTakesTaps(breadcrumbOpacity(22.9)));

    auto text = AttributedText::fromUtf8("one bold word");
    // "bold" fills offsets 4 to 7 of the 13 characters, so a selection of 0 to 13 is partly bold
    // and one of 0 to 3 ("one") is not bold.
    text.addAttribution(Attribution::bold(), 4, 8);
    auto paragraph = makeParagraph(text);
    auto table = std::make_shared<Block>();
    // Selections point at blocks by id, so a block built by hand needs its own before it goes into
    // the document.
    table->id = newNodeId();
    table->kind = BlockKind::Table;
    Document doc({paragraph, table});
    const DocumentSelection all{{paragraph->id, 0}, {paragraph->id, 13}};
    EXPECT_TRUE(showsSelectionToolbar(doc, all));
    EXPECT_FALSE(showsSelectionToolbar(doc, DocumentSelection::collapsed({paragraph->id, 2})));
    // A selection that stays inside the table gets no toolbar, while the next one, which starts in
    // the paragraph and ends in the table, does.
    EXPECT_FALSE(showsSelectionToolbar(doc, DocumentSelection{{table->id, 0}, {table->id, 1}}));
    EXPECT_TRUE(showsSelectionToolbar(doc, DocumentSelection{{paragraph->id, 2}, {table->id, 0}}));
    const auto buttons = selectionToolbarButtons(doc, all);
    ASSERT_EQ(buttons.size(), 9u);
    EXPECT_EQ(buttons[0].tooltip, "Bold");
    // One bold word is enough to mark the button; the selection need not be bold throughout.
    EXPECT_TRUE(buttons[0].active);
    EXPECT_FALSE(buttons[1].active);
    EXPECT_TRUE(buttons[3].dividerBefore);
    EXPECT_FALSE(
        selectionToolbarButtons(doc, DocumentSelection{{paragraph->id, 0}, {paragraph->id, 3}})[0]
            .active);
}

// Adds a toolbar lookup to the page fixture; the page tests below share it.
class ChromePageTest : public PageFixture {
  protected:
    // Finds a button by its exact tooltip among those the toolbar holds now. The result is null
    // when none matches.
    Gtk::Button* toolbarButton(const std::string& tooltip) {
        for (const auto& [button, widget] : page->selectionToolbar()->buttons()) {
            if (button.tooltip == tooltip) {
                return widget;
            }
        }
        return nullptr;
    }
};

TEST_F(ChromePageTest, TheToolbarFollowsTheSelectionAndLinksTheText) {
    // The first line becomes the title, so the offsets below count within the body "make this
    // bold".
    const auto id = createNote("Chrome\nmake this bold");
    ThoughtEditorPageOptions options;
    // Answers at once instead of opening a dialog. The blanks around the address are there to be
    // trimmed.
    options.askLink = [](std::function<void(std::string)> answer) { answer(" example.org/a "); };
    auto& p = open(id, std::move(options));
    EXPECT_EQ(p.breadcrumb().get_text(), "Home");
    view().grab_focus();
    auto buffer = view().get_buffer();
    // Offsets 10 to 14 are the word "bold", so offset 11 lies inside the selection and 9 is the
    // space before it.
    buffer->select_range(buffer->get_iter_at_offset(10), buffer->get_iter_at_offset(14));
    settle();
    p.updateCaretPopups();
    ASSERT_TRUE(p.selectionToolbar()->isShown());
    screenshot("selection-toolbar");
    ASSERT_NE(toolbarButton("Bold"), nullptr);
    EXPECT_FALSE(toolbarButton("Bold")->get_style_context()->has_class("kv-active"));
    toolbarButton("Bold")->clicked();
    settle();
    const auto& text = p.state().document().at(0)->text;
    // One offset inside the word and one just outside show that the command kept to the selection.
    EXPECT_TRUE(text.hasAttributionAt(Attribution::bold(), 11));
    EXPECT_FALSE(text.hasAttributionAt(Attribution::bold(), 9));
    // The button is looked up again after the command, so the check does not rely on the toolbar
    // having kept the same widget.
    ASSERT_NE(toolbarButton("Bold"), nullptr);
    EXPECT_TRUE(toolbarButton("Bold")->get_style_context()->has_class("kv-active"));
    toolbarButton("Link")->clicked();
    settle();
    // The answer is used as typed (trimmed), without a scheme put in front.
    EXPECT_TRUE(
        p.state().document().at(0)->text.hasAttributionAt(Attribution::link("example.org/a"), 11));

    // A caret is a collapsed selection, and that must take the toolbar away.
    buffer->place_cursor(buffer->get_iter_at_offset(2));
    settle();
    p.updateCaretPopups();
    EXPECT_FALSE(p.selectionToolbar()->isShown());
}

// The breadcrumb names the folder after its waves in the folder's own colour; a note without a
// folder shows the home icon in the primary colour. Until the note is read the header says
// "Loading...", and a missing note is "Not Found".
TEST_F(ChromePageTest, TheBreadcrumbWearsTheFolderColourAndStatusScreensHaveTitles) {
    design::addAppIconsToTheme();  // as the app's host view does
    notes::RiversRepository rivers(*db);
    // The colour is written as alpha, red, green, blue: 0xFF2E7D32 is opaque with channels 2E, 7D
    // and 32, the three values compared further down.
    const auto garden = wait(rivers.createRiver("Garden", 0xFF2E7D32u));
    const auto filed = createNote("Beds\nkale");
    wait(thoughts->moveThought(filed, garden));
    const auto loose = createNote("Loose\nnote");

    // Reads the colour GTK resolved for the widget's current state and scales its channels from
    // 0..1 to 0..255. std::lround returns long, which is why the expected tuples carry an L
    // suffix.
    auto colorOf = [](Gtk::Widget& w) {
        const auto c = w.get_style_context()->get_color(w.get_state_flags());
        return std::tuple{std::lround(c.get_red() * 255), std::lround(c.get_green() * 255),
                          std::lround(c.get_blue() * 255)};
    };
    auto& p = open(filed);
    // Pumps the main loop until the folder's name is shown, since it need not be there as soon as
    // the page opens.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return p.breadcrumb().get_text() == "Garden"; }, 5000));
    EXPECT_EQ(p.breadcrumbIcon().get_icon_name(), "waves-symbolic");
    EXPECT_TRUE(
        Gtk::IconTheme::get_default()->lookup_icon("waves-symbolic", 18, Gtk::IconLookupFlags(0)));
    EXPECT_EQ(colorOf(p.breadcrumb()), std::tuple(0x2EL, 0x7DL, 0x32L));
    EXPECT_EQ(colorOf(p.breadcrumbIcon()), std::tuple(0x2EL, 0x7DL, 0x32L));
    EXPECT_EQ(p.statusTitle(), "");
    screenshot("breadcrumb-folder");
    close();

    auto& q = open(loose);
    EXPECT_EQ(q.breadcrumb().get_text(), "Home");
    EXPECT_EQ(q.breadcrumbIcon().get_icon_name(), "go-home-symbolic");
    // A bare label is given the theme's named colour and GTK resolves it, so the expected value
    // follows whatever theme is active instead of a fixed number.
    Gtk::Label probe;
    auto primary = Gtk::CssProvider::create();
    primary->load_from_data("label { color: @theme_selected_bg_color; }");
    probe.get_style_context()->add_provider(primary, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    EXPECT_EQ(colorOf(q.breadcrumb()), colorOf(probe));
    close();

    // Built directly and not through open(), with an id that no note has. The title must be read
    // before settle(), because the lookup that turns "Loading..." into "Not Found" finishes there.
    page =
        std::make_unique<ThoughtEditorPage>(loose + 1000, services(), ThoughtEditorPageOptions{});
    EXPECT_EQ(page->statusTitle(), "Loading...");
    settle();
    EXPECT_EQ(page->statusTitle(), "Not Found");
    EXPECT_EQ(page->statusText(), "Note not found");
}

// In a narrow pane the header gives up its shortcuts first: the note's place (the breadcrumb)
// stays, cut short, as long as anything is shown beside the title row.
TEST_F(ChromePageTest, ANarrowPaneKeepsTheBreadcrumbAndGivesUpShortcutsFirst) {
    notes::RiversRepository rivers(*db);
    const auto garden = wait(rivers.createRiver("Vegetable garden by the shed", 0xFF2E7D32u));
    const auto filed = createNote("Beds\nkale");
    wait(thoughts->moveThought(filed, garden));
    ThoughtEditorPageOptions options;  // as a pane of the home's editor shows it
    options.embedded = true;
    options.openFullScreen = [](std::int64_t) {};
    auto& p = open(filed, std::move(options));
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return p.breadcrumb().get_text() == "Vegetable garden by the shed"; }, 5000));
    // The wider pane comes first, so the second round narrows a header that has already given up
    // room.
    for (const int width : {430, 360}) {
        window->resize(width, 700);
        // A resize is a request that takes effect later, so the loop waits for the allocation and
        // allows one pixel over before it measures.
        ASSERT_TRUE(
            gtk_test::pumpUntil([&] { return window->get_allocated_width() <= width + 1; }, 3000));
        settle();
        // Being mapped shows that the label is still on screen; the width check after it rules out
        // a label squeezed to a sliver.
        EXPECT_TRUE(p.breadcrumb().get_mapped()) << width << " px: the breadcrumb left the row";
        EXPECT_GT(p.breadcrumb().get_allocated_width(), 24) << width;
        screenshot("breadcrumb-narrow-" + std::to_string(width));
    }
}

TEST_F(ChromePageTest, LinkANoteNeedsACaretAndLinksByTitle) {
    const auto other = createNote("Groceries\nmilk");
    const auto id = createNote("Linker\nbuy");
    std::vector<std::string> toasts;
    ThoughtEditorPageOptions options;
    options.toast = [&](Gtk::Widget&, const std::string& m) { toasts.push_back(m); };
    auto& p = open(id, std::move(options));
    // Whether the page opens with a caret is left open here: the refusal and its message are
    // checked only when there is none.
    if (!p.state().editor().selection()) {
        p.insertNoteLink();
        EXPECT_EQ(toasts, (std::vector<std::string>{"Place the caret to insert a link"}));
    }
    view().grab_focus();
    auto buffer = view().get_buffer();
    buffer->place_cursor(buffer->end());
    settle();
    // The space makes the body "buy " with the caret at 4, where the nine letters of "Groceries"
    // go in.
    key(view(), GDK_KEY_space);
    p.insertNoteLinkTo(row(other));
    settle();
    const auto& text = p.state().document().at(0)->text;
    EXPECT_EQ(text.toUtf8(), "buy Groceries");
    // The expected address is built from the other note's row with the address helpers. Offset 6
    // is the "o" in "Groceries" and 2 is the "y" of "buy", so the link covers the title and leaves
    // the typed text alone.
    EXPECT_TRUE(text.hasAttributionAt(
        Attribution::link(wikiLinkAddress(wikiLinkTargetText(row(other)))), 6));
    EXPECT_FALSE(text.hasAttributionAt(
        Attribution::link(wikiLinkAddress(wikiLinkTargetText(row(other)))), 2));
    // 4 + 9 = 13: the caret ends up behind the inserted title, ready for more typing.
    EXPECT_EQ(p.state().editor().selection()->extent.offset, 13u);
}

}  // namespace
}  // namespace kestrova::thought_editor::view

namespace kestrova::thought_editor::view {
namespace {

TEST(EmailCopyGaps, OffsetsTable) {
    struct Case {
        std::string text;
        std::vector<EmailCopyGap> expected;
    };
    const std::vector<Case> cases = {
        {"no address here", {}},
        {"ana@example.org", {{0, 15, "ana@example.org"}}},
        {"to é ana@ex.io, bo@ex.io", {{5, 14, "ana@ex.io"}, {16, 24, "bo@ex.io"}}},
        {"🙂 x@y.de", {{3, 9, "x@y.de"}}},  // an emoji is two UTF-16 units
        {"broken@", {}},
    };
    for (const auto& c : cases) {
        // Adds the row's text to a failure message, since the comparison itself shows only gaps.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(emailCopyGaps(*makeParagraph(AttributedText::fromUtf8(c.text))), c.expected);
    }
    auto code = makeParagraph(AttributedText::fromUtf8("ana@example.org"));
    // The text is that of the second row, which has a gap, so the code block type alone accounts
    // for the empty result.
    auto coded = std::make_shared<Block>(*code);
    coded->metadata["blockType"] = "code";
    EXPECT_TRUE(emailCopyGaps(*coded).empty());
}

TEST_F(ChromePageTest, AnAddressGetsACopyButtonInItsGap) {
    const auto id = createNote("Mail\nwrite to ana@example.org today\n\n```\nbo@example.org\n```");
    auto& p = open(id);
    gtk_test::pump(10);
    settle();
    ASSERT_NE(p.emailCopyButtons(), nullptr);
    const auto& placed = p.emailCopyButtons()->buttons();
    // The note holds two addresses, one in a paragraph and one between code fences; a count of one
    // shows the second was passed over.
    ASSERT_EQ(placed.size(), 1u);  // none in the code block
    EXPECT_EQ(placed[0].address, "ana@example.org");
    EXPECT_GT(placed[0].x, 0);
    EXPECT_TRUE(placed[0].widget->get_visible());
    screenshot("email-copy-button");
    dynamic_cast<Gtk::Button*>(placed[0].widget)->clicked();
    // Waits for the clipboard to deliver its text, so this reads what the click put there.
    EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), "ana@example.org");
}

// The gaps are re-marked after every change of the note and of the view's size. A tag change
// lays its lines out again, which in a long note is a freeze, so only gaps that come or go touch
// the tag; the buttons still sit after their address's last character.
TEST_F(ChromePageTest, AddressGapsChangeOnlyWhereAnAddressComesOrGoes) {
    auto& p = open(createNote("Mail\nana@ex.io and bo@ex.io here\n\nplain"));
    gtk_test::pump(10);
    settle();
    auto buffer = view().get_buffer();
    // The gap's tag is fetched once by name, and the counter below compares other tags with it.
    auto gapTag = buffer->get_tag_table()->lookup("kv-email-copy-gap");
    ASSERT_TRUE(gapTag);
    // Expects one button for each offset, set against the right edge of the character at that
    // offset. The ASSERT leaves only this lambda, not the test, and it needs the lambda to return
    // void.
    auto expectPlacedAfterTheirAddresses = [&](std::vector<int> lastOffsets) {
        const auto& placed = p.emailCopyButtons()->buttons();
        ASSERT_EQ(placed.size(), lastOffsets.size());
        for (std::size_t i = 0; i < placed.size(); ++i) {
            Gdk::Rectangle rect;
            view().get_iter_location(buffer->get_iter_at_offset(lastOffsets[i]), rect);
            EXPECT_EQ(placed[i].x, rect.get_x() + rect.get_width()) << placed[i].address;
        }
    };
    expectPlacedAfterTheirAddresses({8, 21});  // "o" of each ".io"
    // Connected after the first marking, so the count starts with the edits below. Other tags that
    // come and go on the same buffer add nothing.
    int tagChanges = 0;
    auto counted = [&](const Glib::RefPtr<Gtk::TextTag>& tag, const Gtk::TextIter&,
                       const Gtk::TextIter&) { tagChanges += tag == gapTag ? 1 : 0; };
    buffer->signal_apply_tag().connect(counted);
    buffer->signal_remove_tag().connect(counted);

    auto plain = buffer->get_iter_at_line(1);
    plain.forward_to_line_end();
    buffer->place_cursor(plain);
    // The interactive call goes through the path of a user's typing, so the page treats it as an
    // edit of the note.
    buffer->insert_interactive_at_cursor("!");
    settle();
    // A new size is the other occasion for re-marking, and it too must leave the tag untouched.
    window->resize(700, 700);
    settle();
    EXPECT_EQ(tagChanges, 0) << "an edit away from the addresses re-marked their gaps";
    expectPlacedAfterTheirAddresses({8, 21});

    // The first address goes: its gap goes with it, the other's stays where it is.
    buffer->erase_interactive(buffer->get_iter_at_offset(0), buffer->get_iter_at_offset(13), true);
    settle();
    EXPECT_GT(tagChanges, 0);
    expectPlacedAfterTheirAddresses({8});
    // Walks the tag's edges from the start: on at 9, off at 10, and no further edge. So exactly
    // one character carries the tag and nothing is left over from the erased address.
    auto tagged = buffer->begin();
    ASSERT_TRUE(tagged.forward_to_tag_toggle(gapTag));
    EXPECT_EQ(tagged.get_offset(), 9);  // the space after "bo@ex.io"
    ASSERT_TRUE(tagged.forward_to_tag_toggle(gapTag));
    EXPECT_EQ(tagged.get_offset(), 10);
    EXPECT_FALSE(tagged.forward_to_tag_toggle(gapTag));

    // One typed into another block gets its button too.
    auto end = buffer->end();
    buffer->place_cursor(end);
    // The leading space parts the address from "plain!"; without it the two would run together.
    buffer->insert_interactive_at_cursor(" cy@ex.io");
    settle();
    ASSERT_EQ(p.emailCopyButtons()->buttons().size(), 2u);
    // The new address is in the later block, so its button comes second.
    EXPECT_EQ(p.emailCopyButtons()->buttons()[1].address, "cy@ex.io");
}

}  // namespace
}  // namespace kestrova::thought_editor::view

#include "features/thought_editor/view/app_dialog_layout.h"
#include "features/thought_editor/view/ui/app_dialog_gate.h"
#include "features/thought_editor/view/ui/note_picker_dialog.h"

namespace kestrova::thought_editor::view {
namespace {

TEST(AppDialogLayout, Table) {
    // A wide window leaves the dialog at 560 and a gap of 96, which is 12 percent of 800. The same
    // share would give 12 for a height of 100 and 240 for 2000, but the last two rows expect 24
    // and 120, so the gap is bounded at both ends.
    const auto wide = appDialogLayout(1280, 800, true);
    EXPECT_FALSE(wide.fullScreen);
    EXPECT_DOUBLE_EQ(wide.width, 560);
    EXPECT_DOUBLE_EQ(wide.topGap, 96);
    // 400 - 24 = 376: on a narrow screen the width follows the screen. The last argument decides
    // whether a small size may turn into full screen, as the two 400 by 800 rows show.
    EXPECT_DOUBLE_EQ(appDialogLayout(400, 1200, false).width, 376);  // a 400 wide screen
    EXPECT_TRUE(appDialogLayout(400, 800, true).fullScreen);         // a phone-sized window
    EXPECT_FALSE(appDialogLayout(400, 800, false).fullScreen);
    EXPECT_DOUBLE_EQ(appDialogLayout(1280, 100, false).topGap, 24);
    EXPECT_DOUBLE_EQ(appDialogLayout(1280, 2000, false).topGap, 120);
}

TEST_F(ChromePageTest, OnlyOnePaletteSheetAtATime) {
    ASSERT_FALSE(AppDialogGate::isOpen());
    // Filled in the order the answers arrive, not the order of the calls: the refused second
    // request comes first.
    std::vector<std::optional<formulas::NotePickerEntry>> answers;
    pickNoteWithDialog(nullptr, {{1, std::nullopt, std::string("One")}},
                       [&](auto picked) { answers.push_back(picked); });
    EXPECT_TRUE(AppDialogGate::isOpen());
    // The first sheet is still open and holds the gate, so this request gets an empty answer
    // before the call returns.
    pickNoteWithDialog(nullptr, {}, [&](auto picked) { answers.push_back(picked); });
    ASSERT_EQ(answers.size(), 1u);  // the second answers nothing at once
    EXPECT_FALSE(answers[0]);
    // The picker hands back no dialog, so it is found among the open windows by its type and
    // accepted as if by its OK button.
    for (auto* top : Gtk::Window::list_toplevels()) {
        if (auto* dialog = dynamic_cast<NotePickerDialog*>(top)) {
            dialog->response(Gtk::RESPONSE_OK);
        }
    }
    // The answer may come after the response has been handled, so the loop pumps until it is
    // there.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return answers.size() == 2u; }, 5000));
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_TRUE(answers[1]);
    EXPECT_EQ(answers[1]->id, 1);
    // The gate must be free again once the sheet is answered, or no later sheet could open.
    EXPECT_FALSE(AppDialogGate::isOpen());
}

}  // namespace
}  // namespace kestrova::thought_editor::view

namespace kestrova::thought_editor::view {
namespace {

TEST_F(ChromePageTest, ADroppedSourceLandsBelowTheBlockWithItsCitation) {
    const auto insight = createNote("Insight\nfirst\n\nsecond");
    std::vector<std::int64_t> ingested;
    ThoughtEditorPageOptions options;
    // A fixed citation number, which is the "[2]" expected at the end of the quoted line.
    options.insightSources.ensureCitationNumber = [](std::int64_t) -> Task<int> { co_return 2; };
    // The id goes into a vector captured by reference. A coroutine lambda keeps its captures in
    // the function object, so that object has to live until the task ends.
    options.insightSources.markSourceIngested = [&](std::int64_t id) -> Task<void> {
        ingested.push_back(id);
        co_return;
    };
    auto& p = open(insight, std::move(options));
    // Filled in by hand and not stored; insightId is what ties it to the open note.
    db::Thought source;
    source.id = 77;
    source.insightId = insight;
    source.title = "Source";
    source.bodyPlaintext = "quoted line";
    std::optional<LayoutRect> first;
    // Finds the rectangle by the block's id, so the result does not hang on the order of the list.
    for (const auto& b : view().blockRects()) {
        if (b.nodeId == p.state().document().at(0)->id) {
            first = b.rect;
        }
    }
    ASSERT_TRUE(first);
    // Three quarters down the first block is its lower half, so the source goes between "first"
    // and "second".
    p.importInsightSource(source, first->y + first->height * 0.75);  // the lower half: after
    settle();
    // The title becomes a block of its own, and the citation is added to the body line.
    EXPECT_EQ(p.blockTexts(),
              (std::vector<std::string>{"first", "Source", "quoted line [2]", "second"}));
    EXPECT_EQ(ingested, (std::vector<std::int64_t>{77}));
    source.insightId = insight + 100;  // another insight's source: refused
    p.importInsightSource(source, first->y + 1);
    settle();
    // Still four blocks: the refused source added neither its title nor its text.
    EXPECT_EQ(p.blockTexts().size(), 4u);
}

TEST_F(ChromePageTest, OnlyThisInsightsSourcesAreOutlinedAndTakenByDrop) {
    const auto insight = createNote("Insight\nfirst");
    const auto source = createNote("Paper\nA finding");
    const auto stranger = createNote("Other\nnot a source");
    // Makes the "Paper" note a source of the insight directly in the database before the page
    // opens. "Other" gets no such link.
    wait(
        db->customUpdate("UPDATE thoughts SET insight_id = ?, body_plaintext = 'A finding' "
                         "WHERE id = ?",
                         {insight, source}, {{"thoughts"}}));
    ThoughtEditorPageOptions options;
    options.insightSources.ensureCitationNumber = [](std::int64_t) -> Task<int> { co_return 1; };
    options.insightSources.markSourceIngested = [](std::int64_t) -> Task<void> { co_return; };
    auto& p = open(insight, std::move(options));
    // The dragged text is the source's id, a comma and the id of its insight. The stranger's has
    // nothing after the comma.
    const std::string ours = std::to_string(source) + "," + std::to_string(insight);
    const std::string theirs = std::to_string(stranger) + ",";
    // The refusals are tried before the accepted hover, so an outline seen here could not be left
    // over from it.
    EXPECT_FALSE(p.hoverInsightSource(theirs));
    EXPECT_FALSE(p.insightDropOutlined());
    EXPECT_FALSE(p.hoverInsightSource("garbage"));
    EXPECT_TRUE(p.hoverInsightSource(ours));
    EXPECT_TRUE(p.insightDropOutlined());
    EXPECT_TRUE(view().get_style_context()->has_class("kv-source-drop"));
    screenshot("insight-source-drop-outline");
    // Ending the hover has to take the style class away again, or the outline would stay after the
    // drag has left.
    p.endInsightSourceHover();
    EXPECT_FALSE(view().get_style_context()->has_class("kv-source-drop"));

    p.dropInsightSource(theirs, 1);  // refused: nothing is read or written
    settle();
    EXPECT_EQ(p.blockTexts(), (std::vector<std::string>{"first"}));
    // 1000 lies below the short note's single block, so the source is added at the end.
    p.dropInsightSource(ours, 1000);  // below the last block: after it
    settle();
    EXPECT_EQ(p.blockTexts(), (std::vector<std::string>{"first", "Paper", "A finding [1]"}));
}

}  // namespace
}  // namespace kestrova::thought_editor::view

namespace kestrova::thought_editor::view {
namespace {

// A step across a change that came by sync says so in its tooltip, both ways.
TEST_F(ChromePageTest, CloudStepsNameThemselvesInTheTooltips) {
    // The note as the sync import leaves it: its row holds the synced text, the history a
    // local entry before the cloud one.
    const auto id = createNote("Mine\nsynced text");
    const ThoughtEditorHistorySnapshot local{"Mine", "local text", std::nullopt, "markdown",
                                             "local text"};
    // Stores two states, the local one and the text now in the row, as a step that came by sync.
    // It has to be there before open() so that the page finds it in the history.
    wait(history->recordCloud(id, local, historySnapshotOfThought(row(id))));
    auto& p = open(id);
    // Painted pixels in the band between the button's edge and its icon: only a glow reaches it.
    const auto haloPixels = [](design::AppTransparentIconButton& button) {
        // Draws the button alone on a transparent surface and counts pixels with alpha above 8, so
        // faint traces are ignored. The columns run from 2 to 11 short of the middle: a 40 px wide
        // button is checked in columns 2 to 8.
        const int w = button.get_allocated_width(), h = button.get_allocated_height();
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
        gtk_widget_draw(GTK_WIDGET(button.gobj()), Cairo::Context::create(surface)->cobj());
        // Cairo must finish its pending drawing before the pixel memory is read directly.
        surface->flush();
        int painted = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 2; x < w / 2 - 11; ++x) {
                // The fourth byte of a pixel is its alpha, given that ARGB32 is stored in native
                // order on a little-endian machine.
                painted += surface->get_data()[y * surface->get_stride() + x * 4 + 3] > 8 ? 1 : 0;
            }
        }
        return painted;
    };
    // Undo becomes sensitive once the history has been read, and the tooltips mean something only
    // from then on.
    gtk_test::pumpUntil([&] { return p.undoButton().is_sensitive(); }, 2000);
    EXPECT_EQ(p.undoButton().get_tooltip_text(), "Undo cloud-sync change");
    EXPECT_EQ(p.redoButton().get_tooltip_text(), "Redo");
    EXPECT_TRUE(p.undoButton().glow().has_value());
    EXPECT_GT(haloPixels(p.undoButton()), 0) << "the cloud step glows";
    // Stepping back puts the cloud change ahead of the note instead of behind it, so its name and
    // glow must move from undo to redo.
    p.undoButton().tap();
    gtk_test::pumpUntil([&] { return p.redoButton().is_sensitive(); }, 2000);
    settle();
    EXPECT_EQ(p.redoButton().get_tooltip_text(), "Redo cloud-sync change");
    EXPECT_EQ(p.undoButton().get_tooltip_text(), "Undo");
    EXPECT_TRUE(p.redoButton().glow().has_value());
    EXPECT_FALSE(p.undoButton().glow().has_value());
    // The same measure that found a glow before must find nothing now, which also shows that it
    // does not count the button's icon.
    EXPECT_EQ(haloPixels(p.undoButton()), 0) << "a plain step does not glow";
}

TEST_F(ChromePageTest, TitleUndoKeysWalkTheNoteHistory) {
    const auto id = createNote("Before\nbody");
    auto& p = open(id);
    p.titleEntry().set_text("After");
    // Lets enough time pass for the title to be saved; the check of the row confirms it, since
    // undo needs that step in the history.
    advance(450ms);
    ASSERT_EQ(row(id).title.value_or(""), "After");
    p.titleEntry().grab_focus();
    // The keys go to the title field itself, yet they must step through the note's history. With
    // Shift added, the same key goes forward again.
    key(p.titleEntry(), GDK_KEY_z, GDK_CONTROL_MASK);
    settle();
    EXPECT_EQ(p.titleEntry().get_text(), "Before");
    key(p.titleEntry(), GDK_KEY_z, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
    settle();
    EXPECT_EQ(p.titleEntry().get_text(), "After");
}

}  // namespace
}  // namespace kestrova::thought_editor::view

namespace kestrova::thought_editor::view {
namespace {

TEST_F(ChromePageTest, WebAddressesInTheTitleGetButtons) {
    const auto id = createNote("Plain title\nbody");
    auto& p = open(id);
    // With no address in the title the row of buttons takes no room.
    EXPECT_FALSE(p.titleLinks().get_visible());
    p.titleEntry().set_text("Read www.example.org and https://kestrova.app/docs.");
    settle();
    ASSERT_TRUE(p.titleLinks().get_visible());
    const auto buttons = p.titleLinks().get_children();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->get_tooltip_text(), "https://www.example.org");
    EXPECT_EQ(buttons[1]->get_tooltip_text(), "https://kestrova.app/docs");
}

}  // namespace
}  // namespace kestrova::thought_editor::view

namespace kestrova::thought_editor::view {
namespace {

TEST_F(ChromePageTest, ALinkShowsItsAddressAsTooltip) {
    const auto id = createNote("Tips\nsee [the site](https://example.org/page) now");
    auto& p = open(id);
    const auto& text = p.state().document().at(0)->text;
    // The markup becomes an attribution and leaves the text. "the site" takes offsets 4 to 11, so
    // 6 is on the link and 1 is in "see".
    ASSERT_EQ(text.toUtf8(), "see the site now");
    auto buffer = view().get_buffer();
    Gdk::Rectangle onLink;
    view().get_iter_location(buffer->get_iter_at_offset(6), onLink);
    int wx = 0;
    int wy = 0;
    // The signal expects widget coordinates, while the text position comes in buffer coordinates.
    // One pixel in and half way down aims inside the character and not at its edge.
    view().buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, onLink.get_x() + 1,
                                   onLink.get_y() + onLink.get_height() / 2, wx, wy);
    gboolean shown = FALSE;
    GtkTooltip* tooltip = GTK_TOOLTIP(g_object_new(GTK_TYPE_TOOLTIP, nullptr));
    // Emitting the signal asks the view directly, with no pointer to move and no hover delay to
    // wait for. The handler's answer is written to shown.
    g_signal_emit_by_name(view().gobj(), "query-tooltip", wx, wy, FALSE, tooltip, &shown);
    EXPECT_TRUE(shown);
    // g_object_new handed this reference to the test, so the test has to give it back.
    g_object_unref(tooltip);
    Gdk::Rectangle plain;
    view().get_iter_location(buffer->get_iter_at_offset(1), plain);
    view().buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, plain.get_x() + 1,
                                   plain.get_y() + plain.get_height() / 2, wx, wy);
    tooltip = GTK_TOOLTIP(g_object_new(GTK_TYPE_TOOLTIP, nullptr));
    // Set to TRUE first, so that a FALSE afterwards can only have come from the signal.
    shown = TRUE;
    g_signal_emit_by_name(view().gobj(), "query-tooltip", wx, wy, FALSE, tooltip, &shown);
    EXPECT_FALSE(shown);
    g_object_unref(tooltip);
}

}  // namespace
}  // namespace kestrova::thought_editor::view
