// The routed note page over the editor state, on a real database with a manual clock: the note
// loads with its draft applied, typing reaches the draft at 50 ms and the note at 200 ms, the
// title is saved with it, undo and redo keys walk the persisted history, the cloud-change marker
// opens a preview that Escape closes, the dead-key guard sits in the typing path, a closed page
// still saves, and a sensitive note is not copied while the vault hides it.
#include <gdk/gdkkeysyms.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/window.h>

#include "page_fixture.h"
#include "support/xtest_input.h"

namespace kestrova::thought_editor::view {
namespace {

TEST_F(PageFixture, TypingReachesTheDraftThenTheNoteAndTheTitleGoesWithIt) {
    const auto id = createNote("Plan\nfirst line");
    auto& p = open(id);
    ASSERT_NE(p.documentView(), nullptr);
    EXPECT_EQ(p.titleEntry().get_text(), "Plan");
    EXPECT_FALSE(p.hasUnsavedChanges());

    typeAtEndOfFirstLine("!");
    EXPECT_TRUE(p.hasUnsavedChanges());
    advance(50ms);
    auto d = draft(id);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->dirty);
    EXPECT_EQ(row(id).body.find("first line!"), std::string::npos);

    advance(150ms);
    EXPECT_NE(row(id).body.find("first line!"), std::string::npos);
    EXPECT_FALSE(draft(id) && draft(id)->dirty);

    p.titleEntry().set_text("Plan B");
    advance(200ms);
    EXPECT_EQ(row(id).title.value_or(""), "Plan B");
}

TEST_F(PageFixture, ADirtyDraftOfAnEarlierSessionIsShownAndSaved) {
    const auto id = createNote("Old\nstored text");
    ThoughtDraftSnapshot snapshot;
    snapshot.title = "Old";
    snapshot.markdown = "draft text";
    snapshot.bodyFormat = "markdown";
    snapshot.plaintext = "draft text";
    wait(drafts->saveDraft(snapshot, id));
    auto& p = open(id);
    ASSERT_NE(p.documentView(), nullptr);
    EXPECT_EQ(p.state().document().at(0)->text.toUtf8(), "draft text");
    advance(250ms);
    EXPECT_NE(row(id).body.find("draft text"), std::string::npos);
}

TEST_F(PageFixture, UndoAndRedoKeysWalkThePersistedHistory) {
    const auto id = createNote("Note\nabc");
    open(id);
    view().grab_focus();
    typeAtEndOfFirstLine("d");
    advance(450ms);  // saved and checkpointed
    EXPECT_TRUE(page->state().undoRedoAvailability().canUndo);

    key(view(), GDK_KEY_z, GDK_CONTROL_MASK);
    EXPECT_EQ(page->state().document().at(0)->text.toUtf8(), "abc");
    ASSERT_NE(page->documentView(), nullptr);  // rebuilt over the restored document
    EXPECT_EQ(testing::expectedBufferText(page->state().document()),
              view().get_buffer()->get_text(true));
    key(view(), GDK_KEY_Z, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
    EXPECT_EQ(page->state().document().at(0)->text.toUtf8(), "abcd");
    advance(250ms);
    EXPECT_NE(row(id).body.find("abcd"), std::string::npos);
}

TEST_F(PageFixture, TheCloudMarkerOpensAPreviewThatEscapeCloses) {
    const auto id = createNote("Shared\nlocal start");
    auto& p = open(id);
    typeAtEndOfFirstLine(" edited here");
    advance(50ms);  // a dirty draft, not yet saved
    RemoteThoughtSnapshot remote;
    remote.version = 5;
    remote.updatedAt = DateTime::fromSeconds(1'900'000'000);
    remote.title = "Shared";
    remote.body = "cloud text";
    remote.bodyFormat = "markdown";
    remote.bodyPlaintext = "cloud text";
    EXPECT_TRUE(wait(drafts->recordRemoteChange(remote, id, std::nullopt)));
    settle();
    ASSERT_TRUE(p.state().hasCloudChange());
    EXPECT_TRUE(p.cloudChangeBar().marker().get_visible());

    p.cloudChangeBar().marker().clicked();
    settle();
    ASSERT_TRUE(p.state().isPreviewingRemoteChange());
    EXPECT_TRUE(p.cloudChangeBar().acceptButton().get_visible());
    EXPECT_FALSE(view().get_editable());

    key(view(), GDK_KEY_Escape);
    EXPECT_FALSE(p.state().isPreviewingRemoteChange());
    EXPECT_TRUE(view().get_editable());
    EXPECT_NE(p.state().document().at(0)->text.toUtf8().find("edited here"), std::string::npos);
}

TEST_F(PageFixture, TheDeadKeyGuardDropsALoneAccentButKeepsOtherText) {
    const auto id = createNote("Accents\ncaf");
    open(id);
    typeAtEndOfFirstLine("\xC2\xB4");  // the lone acute some layouts send mid-composition
    EXPECT_EQ(page->state().document().at(0)->text.toUtf8(), "caf");
    typeAtEndOfFirstLine("\xC3\xA9");
    EXPECT_EQ(page->state().document().at(0)->text.toUtf8(), "caf\xC3\xA9");
    EXPECT_EQ(testing::expectedBufferText(page->state().document()),
              view().get_buffer()->get_text(true));
}

TEST_F(PageFixture, AClosedPageStillSavesItsLastKeystrokes) {
    const auto id = createNote("Short\nbefore");
    open(id);
    typeAtEndOfFirstLine(" after");
    close();  // within the save delay
    advance(250ms);
    wait(pending->waitFor(id));
    settle();
    EXPECT_NE(row(id).body.find("before after"), std::string::npos);
}

TEST_F(PageFixture, AMissingNoteSaysSo) {
    auto& p = open(999);
    EXPECT_EQ(p.documentView(), nullptr);
}

TEST_F(PageFixture, ASensitiveNoteIsNotCopiedWhileTheVaultHidesIt) {
    const auto id = createNote("Vault\nsecret code 1234");
    wait(thoughts->setThoughtSensitive(id, true));
    bool hidden = true;
    ThoughtEditorPageOptions options;
    options.vaultHidden = [&hidden] { return hidden; };
    open(id, std::move(options));
    auto buffer = view().get_buffer();
    auto clipboard = Gtk::Clipboard::get();
    clipboard->set_text("before");
    buffer->select_range(buffer->begin(), buffer->end());
    g_signal_emit_by_name(view().gobj(), "copy-clipboard");
    EXPECT_EQ(clipboard->wait_for_text(), "before");
    hidden = false;
    g_signal_emit_by_name(view().gobj(), "copy-clipboard");
    EXPECT_EQ(clipboard->wait_for_text(), "secret code 1234");
}

// The view is the scroller's content and scrolls itself, with the room below its text (and the
// footer an insight puts there) inside it: at its full height in a viewport, GTK laid out every
// line of a long note at once on a theme switch or a new width.
TEST_F(PageFixture, TheViewScrollsItselfWithTheFooterAndTheRoomBelowItsText) {
    if (!gtk_test::hasXTest()) {
        GTEST_SKIP() << "no XTest";
    }
    std::string text = "Long";
    for (int i = 0; i < 300; ++i) {
        text += "\nline " + std::to_string(i);
    }
    auto& p = open(createNote(text + "\n```\ncode\n```\n"));
    auto adjustment = p.scroller().get_vadjustment();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return adjustment->get_upper() > 3000; }, 5000));
    EXPECT_LE(view().get_allocated_height(), p.scroller().get_allocated_height());
    EXPECT_DOUBLE_EQ(adjustment->get_page_size(), view().get_allocated_height());

    Gtk::Label sources("Sources");
    sources.set_size_request(-1, 80);
    sources.show();
    view().footer().pack_start(sources, false, false);
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    // The footer sits under the last line, the room under the footer.
    auto lastLineBottom = [&] {
        Gdk::Rectangle end;
        view().get_iter_location(view().get_buffer()->end(), end);
        int x = 0, y = 0;
        view().buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, 0, end.get_y() + end.get_height(),
                                       x, y);
        return y;
    };
    int footerX = 0, footerY = -1;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            return sources.get_is_drawable() &&
                   sources.translate_coordinates(view(), 0, 0, footerX, footerY) &&
                   footerY >= lastLineBottom() && footerY < lastLineBottom() + 60;
        },
        5000))
        << "footer at " << footerY << ", the text ends at " << lastLineBottom();
    EXPECT_EQ(footerX, view().get_left_margin());
    const double end = adjustment->get_upper() - adjustment->get_page_size();
    adjustment->set_value(end);
    settle();
    ASSERT_TRUE(sources.translate_coordinates(view(), 0, 0, footerX, footerY));
    ASSERT_GE(view().get_allocated_height() - (footerY + 80), 100) << "no room below the footer";

    // A click on the footer is its own; one in the room below continues the note after its code.
    const std::size_t blocks = p.state().document().size();
    gtk_test::pointerTo(GTK_WIDGET(view().gobj()), 200, footerY + 40);
    gtk_test::button(true);
    gtk_test::button(false);
    settle();
    EXPECT_EQ(p.state().document().size(), blocks);
    gtk_test::pointerTo(GTK_WIDGET(view().gobj()), 200, view().get_allocated_height() - 20);
    gtk_test::button(true);
    gtk_test::button(false);
    settle();
    ASSERT_EQ(p.state().document().size(), blocks + 1);
    EXPECT_TRUE(view().has_focus());
    view().get_buffer()->insert_interactive_at_cursor("more");
    EXPECT_EQ(p.state().document().blocks().back()->text.toUtf8(), "more");
    view().footer().remove(sources);
}

TEST_F(PageFixture, AClickBelowCodeContinuesTheNoteInANewParagraph) {
    const auto id = createNote("Code\n```\ncode\n```\n");
    auto& p = open(id);
    const std::size_t before = p.state().document().size();
    p.tapBelowDocument();
    settle();
    EXPECT_EQ(p.state().document().size(), before + 1);
    EXPECT_TRUE(p.hasUnsavedChanges());
    view().get_buffer()->insert_interactive_at_cursor("more");
    EXPECT_EQ(p.state().document().blocks().back()->text.toUtf8(), "more");
}

}  // namespace
}  // namespace kestrova::thought_editor::view

namespace kestrova::thought_editor::view {
namespace {

TEST_F(PageFixture, CtrlFFindsAndStepsAndEscapeCloses) {
    const auto id = createNote("Find\nalpha beta\n\nbeta gamma beta");
    auto& p = open(id);
    view().grab_focus();
    key(view(), GDK_KEY_f, GDK_CONTROL_MASK);
    ASSERT_TRUE(p.findBar().isOpen());
    EXPECT_TRUE(p.findBar().get_visible());
    p.findBar().field().set_text("BETA");
    settle();
    EXPECT_EQ(p.findBar().counter().get_text(), "1/3");
    auto selection = p.state().editor().selection();
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->base.offset, 6u);
    EXPECT_EQ(selection->extent.offset, 10u);

    p.findBar().step(+1);
    EXPECT_EQ(p.findBar().counter().get_text(), "2/3");
    selection = p.state().editor().selection();
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->base.nodeId, p.state().document().at(1)->id);
    EXPECT_EQ(selection->base.offset, 0u);
    p.findBar().step(+1);
    p.findBar().step(+1);
    EXPECT_EQ(p.findBar().counter().get_text(), "1/3");

    // Editing the note keeps the matches current.
    typeAtEndOfFirstLine(" beta");
    EXPECT_EQ(p.findBar().counter().get_text(), "1/4");

    key(view(), GDK_KEY_Escape);
    EXPECT_FALSE(p.findBar().isOpen());
    EXPECT_FALSE(p.findBar().get_visible());

    // Reopening with a selected word takes it as the query, selected in the field; the note's
    // selection gives way to it (one selection on the display) and leaves the caret at its end.
    auto select = std::make_shared<ChangeSelectionRequest>();
    const auto block = p.state().document().at(1)->id;
    select->selection = DocumentSelection{{block, 4}, {block, 11}};  // " gamma "
    p.state().editor().execute(select);
    key(view(), GDK_KEY_f, GDK_CONTROL_MASK);
    EXPECT_EQ(p.findBar().field().get_text(), "gamma");
    EXPECT_EQ(p.findBar().counter().get_text(), "1/1");
    EXPECT_EQ(p.state().editor().selection()->extent.nodeId, block);
    EXPECT_EQ(p.state().editor().selection()->extent.offset, 11u);
}

}  // namespace
}  // namespace kestrova::thought_editor::view

namespace kestrova::thought_editor::view {
namespace {

TEST_F(PageFixture, SlashOpensTheMenuAndEnterInsertsATable) {
    const auto id = createNote("Slash\nfirst");
    auto& p = open(id);
    view().grab_focus();
    auto buffer = view().get_buffer();
    auto end = buffer->get_iter_at_line(0);
    end.forward_to_line_end();
    buffer->place_cursor(end);
    settle();
    key(view(), GDK_KEY_space);
    key(view(), GDK_KEY_slash);
    ASSERT_NE(p.slashMenu(), nullptr);
    ASSERT_TRUE(p.slashMenu()->isShown());
    EXPECT_EQ(p.slashMenu()->matches().size(), 12u);  // no picture or file rows without a picker
    EXPECT_EQ(p.slashMenu()->matches().front()->id, "wikilink");
    key(view(), GDK_KEY_Up);  // wraps to the last row
    EXPECT_EQ(p.slashMenu()->highlighted(), 11);

    key(view(), GDK_KEY_t);
    key(view(), GDK_KEY_a);
    ASSERT_TRUE(p.slashMenu()->isShown());
    ASSERT_EQ(p.slashMenu()->matches().size(), 2u);  // "table", then "checkbox" by its "task"
    EXPECT_EQ(p.slashMenu()->matches().front()->id, "table");
    EXPECT_EQ(p.slashMenu()->highlighted(), 0);  // a new query starts at the top
    const std::size_t before = p.state().document().size();
    key(view(), GDK_KEY_Return);
    EXPECT_FALSE(p.slashMenu()->isShown());
    const Document& doc = p.state().document();
    // The table after the text, no line break, and a paragraph after it to go on below.
    ASSERT_EQ(doc.size(), before + 2);
    EXPECT_EQ(doc.at(0)->text.toUtf8(), "first ");
    EXPECT_EQ(doc.at(1)->kind, BlockKind::Table);
    EXPECT_EQ(doc.at(1)->rows.size(), 3u);
    // Its first row is a header row (the export and the look read it from the cells).
    EXPECT_EQ(doc.at(1)->rows[0][0]->metadata.value("blockType", ""), "tableHeader");
    EXPECT_EQ(doc.at(1)->rows[1][0]->metadata.value("blockType", ""), "paragraph");
    EXPECT_TRUE(doc.at(2)->isTextBlock());
    EXPECT_EQ(testing::expectedBufferText(doc),
              buffer->get_slice(buffer->begin(), buffer->end(), true));
}

TEST_F(PageFixture, SlashH2MakesAHeadingAndAFailedQueryHidesTheMenu) {
    const auto id = createNote("Slash\n");
    auto& p = open(id);
    view().grab_focus();
    key(view(), GDK_KEY_a);
    key(view(), GDK_KEY_slash);
    EXPECT_EQ(p.state().document().at(0)->text.toUtf8(), "a/");
    EXPECT_FALSE(p.slashMenu()->isShown());  // directly after a letter
    key(view(), GDK_KEY_BackSpace);
    key(view(), GDK_KEY_BackSpace);
    key(view(), GDK_KEY_slash);
    key(view(), GDK_KEY_q);
    key(view(), GDK_KEY_q);
    EXPECT_FALSE(p.slashMenu()->isShown());
    key(view(), GDK_KEY_BackSpace);
    key(view(), GDK_KEY_BackSpace);
    ASSERT_TRUE(p.slashMenu()->isShown());
    key(view(), GDK_KEY_h);
    key(view(), GDK_KEY_2);
    key(view(), GDK_KEY_Return);
    const Document& doc = p.state().document();
    EXPECT_EQ(doc.at(0)->blockType(), "header2");
    EXPECT_EQ(doc.at(0)->text.toUtf8(), "");
    // Escape closes an open menu before anything else.
    key(view(), GDK_KEY_slash);
    ASSERT_TRUE(p.slashMenu()->isShown());
    key(view(), GDK_KEY_Escape);
    EXPECT_FALSE(p.slashMenu()->isShown());
}

}  // namespace
}  // namespace kestrova::thought_editor::view

namespace kestrova::thought_editor::view {
namespace {

TEST_F(PageFixture, ANoteLinkOpensTheNoteInPlaceWithBackAndForward) {
    const auto first = createNote("First\none");
    const auto second = createNote("Second\ntwo");
    std::vector<std::int64_t> followed;
    ThoughtEditorPageOptions options;
    options.onNavigateToThought = [&](std::int64_t id) { followed.push_back(id); };
    std::vector<std::string> toasts;
    options.toast = [&](Gtk::Widget&, const std::string& m) { toasts.push_back(m); };
    auto& p = open(first, std::move(options));
    EXPECT_FALSE(p.backButton().get_visible());

    p.openInternalLink("kestrova://thought/" + std::to_string(second));
    settle();
    EXPECT_EQ(p.state().activeThoughtId(), second);
    EXPECT_EQ(p.titleEntry().get_text(), "Second");
    ASSERT_NE(p.documentView(), nullptr);
    EXPECT_EQ(p.state().document().at(0)->text.toUtf8(), "two");
    EXPECT_TRUE(p.backButton().get_visible());
    EXPECT_TRUE(p.backButton().get_sensitive());
    EXPECT_FALSE(p.forwardButton().get_sensitive());

    p.openInternalLink("kestrova://thought/" + std::to_string(second));  // the open note: nothing
    EXPECT_EQ(p.navigation().backStack().size(), 1u);

    p.backButton().tap();
    settle();
    EXPECT_EQ(p.state().activeThoughtId(), first);
    EXPECT_EQ(p.titleEntry().get_text(), "First");
    EXPECT_TRUE(p.forwardButton().get_sensitive());
    p.forwardButton().tap();
    settle();
    EXPECT_EQ(p.state().activeThoughtId(), second);
    EXPECT_EQ(followed, (std::vector<std::int64_t>{second, first, second}));

    p.openInternalLink("kestro-citation:4");
    EXPECT_EQ(toasts, (std::vector<std::string>{"No source found for [4]"}));
}

}  // namespace
}  // namespace kestrova::thought_editor::view

namespace kestrova::thought_editor::view {
namespace {

// An embedded editor's saving indicator is the pill with the word; the routed one's only the icon.
TEST_F(PageFixture, TheEmbeddedSavingPillSaysSaving) {
    const auto id = createNote("Pill\nbody");
    auto words = [](Gtk::Widget& badge) {
        std::string found;
        std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
            if (auto* label = dynamic_cast<Gtk::Label*>(&w)) {
                found += label->get_text();
            }
            if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
                for (Gtk::Widget* child : c->get_children()) {
                    walk(*child);
                }
            }
        };
        walk(badge);
        return found;
    };
    EXPECT_EQ(words(open(id).savingBadge()), "");
    close();
    ThoughtEditorPageOptions embedded;
    embedded.embedded = true;
    auto& p = open(id, std::move(embedded));
    EXPECT_EQ(words(p.savingBadge()), "Saving");
}

TEST_F(PageFixture, TheSavingBadgeAndUndoButtonsFollowTheSaveState) {
    const auto id = createNote("Badge\nbody");
    auto& p = open(id);
    EXPECT_FALSE(p.savingBadge().isShown());
    EXPECT_FALSE(p.undoButton().get_sensitive());
    EXPECT_FALSE(p.redoButton().get_sensitive());

    p.titleEntry().set_text("Badge 2");  // the title alone shows it until it is saved
    settle();
    EXPECT_TRUE(p.savingBadge().isShown());
    advance(450ms);
    EXPECT_FALSE(p.savingBadge().isShown());
    EXPECT_EQ(row(id).title.value_or(""), "Badge 2");
    EXPECT_TRUE(p.undoButton().get_sensitive());

    p.undoButton().tap();
    settle();
    EXPECT_EQ(p.titleEntry().get_text(), "Badge");
    EXPECT_TRUE(p.redoButton().get_sensitive());
}

}  // namespace
}  // namespace kestrova::thought_editor::view

namespace kestrova::thought_editor::view {
namespace {

// Screenshots of the page with its header, the find bar and a found word (test artefacts).
TEST_F(PageFixture, Screenshots) {
    const auto id = createNote(
        "Weekly plan\n# Goals\n\n- [ ] write the review\n- [x] call Ana\n\nThe review is due "
        "Friday; the review notes are in the shared folder.\n\n```python\ntotal = sum(hours)\n```");
    auto page = std::make_unique<ThoughtEditorPage>(id, services());
    settle();
    page->findBar().open();
    page->findBar().field().set_text("review");
    settle();
    for (auto mode : {design::AppThemeMode::softWhite, design::AppThemeMode::softDark}) {
        design::ThemeRuntime::instance().apply(mode, false);
        auto image = design::gallery::render(*page, 640, 480);
        ASSERT_TRUE(image);
        design::gallery::saveArtifact(image, mode == design::AppThemeMode::softDark
                                                 ? "editor-page-dark"
                                                 : "editor-page-light");
    }
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    EXPECT_EQ(page->findBar().counter().get_text(), "1/3");
    page.reset();
    settle();
}

}  // namespace
}  // namespace kestrova::thought_editor::view

namespace kestrova::thought_editor::view {
namespace {

TEST_F(PageFixture, ShortcutsMakeAHeadingAndCtrlDDropsTheFocus) {
    const auto id = createNote("Keys\nplain line\n\n- item");
    auto& p = open(id);
    view().grab_focus();
    typeAtEndOfFirstLine("");
    key(view(), GDK_KEY_1, GDK_CONTROL_MASK);
    EXPECT_EQ(p.state().document().at(0)->blockType(), "header1");
    key(view(), GDK_KEY_l, GDK_CONTROL_MASK);
    EXPECT_EQ(p.state().document().at(0)->kind, BlockKind::Task);

    key(view(), GDK_KEY_f, GDK_CONTROL_MASK);
    ASSERT_TRUE(p.findBar().isOpen());
    key(p.findBar().field(), GDK_KEY_d, GDK_CONTROL_MASK);
    EXPECT_FALSE(p.findBar().isOpen());
    EXPECT_FALSE(view().is_focus());
    EXPECT_FALSE(p.findBar().field().is_focus());
}

}  // namespace
}  // namespace kestrova::thought_editor::view

namespace kestrova::thought_editor::view {
namespace {

TEST_F(PageFixture, ScrollOffsetsAreRememberedAndTheInputRoleMovesBetweenPages) {
    std::string body;
    for (int i = 0; i < 80; ++i) {
        body += "line " + std::to_string(i) + "\n\n";
    }
    const auto id = createNote("Long\n" + body);
    ThoughtEditorScrollOffsetsNotifier offsets(*db);
    ActiveThoughtEditorInputRole role;
    auto withStores = [&] {
        auto s = services();
        s.scrollOffsets = &offsets;
        s.inputRole = &role;
        return s;
    };
    page = std::make_unique<ThoughtEditorPage>(id, withStores());
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(640, 400);
    window->add(*page);
    window->show_all();
    settle();
    gtk_test::pumpUntil([&] { return page->scroller().get_vadjustment()->get_upper() > 800; },
                        3000);
    page->scroller().get_vadjustment()->set_value(300);
    gtk_test::pumpUntil([&] { return offsets.offsetFor(id).has_value(); }, 2000);
    ASSERT_TRUE(offsets.offsetFor(id));
    EXPECT_DOUBLE_EQ(*offsets.offsetFor(id), 300);
    close();

    // Reopened: back at the remembered place once the layout reaches it.
    page = std::make_unique<ThoughtEditorPage>(id, withStores());
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(640, 400);
    window->add(*page);
    window->show_all();
    settle();
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return page->scroller().get_vadjustment()->get_value() == 300; }, 3000));

    // A second editor taking the input role makes this one drop its selection.
    const auto other = createNote("Other\ntext");
    ThoughtEditorPage second(other, withStores());
    settle();
    page->documentView()->grab_focus();
    // The virtual display has no window manager to give the window focus: send the focus-in.
    GdkEvent* focusIn = gdk_event_new(GDK_FOCUS_CHANGE);
    focusIn->focus_change.in = TRUE;
    focusIn->focus_change.window =
        GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(page->documentView()->gobj()))));
    gtk_widget_send_focus_change(GTK_WIDGET(page->documentView()->gobj()), focusIn);
    gdk_event_free(focusIn);
    auto place = std::make_shared<ChangeSelectionRequest>();
    place->selection = DocumentSelection::collapsed({page->state().document().at(0)->id, 1});
    page->state().editor().execute(place);
    settle();
    EXPECT_EQ(role.role(), page->state().editorRoleKey());
    EXPECT_TRUE(page->state().editor().selection().has_value());
    second.state().setTitleFocused(true);
    EXPECT_EQ(role.role(), second.state().editorRoleKey());
    EXPECT_FALSE(page->state().editor().selection().has_value());
    second.state().setTitleFocused(false);
    close();  // before the stores of this test go
}

}  // namespace
}  // namespace kestrova::thought_editor::view
