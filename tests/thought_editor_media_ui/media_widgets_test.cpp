// Media blocks as the user sees them: inserted by the picker into a live document view, drawn
// at their width, resized through the grip's commit, broken pictures, attachment cards and audio
// played to its end.
#include "media_widgets_support.h"

namespace kestrova::media {
namespace {

// Drives the whole route: the picker's answer becomes a block in the document, the view asks the
// hooks for a widget, and the widget's resize goes back into the document, from where the picture
// is drawn again.
TEST_F(MediaWidgetsTest, PickedPictureShowsInTheDocumentAndResizes) {
    Editor editor(Document({thought_editor::makeParagraph(
        thought_editor::AttributedText::fromUtf8("Holiday"), "paragraph", "p")}));
    auto media = embeds(editor);
    thought_editor::view::DocumentViewHooks hooks;
    // Both hooks hand the view's requests to the same embeds. They capture them by reference, so
    // the embeds are declared before the view and outlive it.
    hooks.createMediaWidget = [&](const BlockPtr& block) { return media->create(block); };
    hooks.updateMediaWidget = [&](Gtk::Widget& w, const BlockPtr& b) {
        return media->update(w, b);
    };
    Gtk::Window window;
    window.set_default_size(800, 600);
    thought_editor::view::DocumentView view(editor, hooks);
    window.add(view);
    window.show_all();

    nextPick_ = PickedAttachment{picture(1600, 900, "jpeg", 0x2a6fdbff), "image/jpeg", "beach.jpg"};
    // The picker answers within this call, so the flag below can be read at once. The insertion
    // itself needs the main loop, hence the wait after it.
    media->pickAndInsert(window, true);
    EXPECT_TRUE(pickedImagesOnly_);
    ASSERT_TRUE(pumpUntil([&] { return editor.document().size() > 1; }));
    // The new block's id isn't known here, so the block is found by its kind.
    BlockPtr image;
    for (const auto& b : editor.document().blocks()) {
        if (b->kind == BlockKind::Image) {
            image = b;
        }
    }
    ASSERT_TRUE(image);
    // A picture 1600 pixels wide starts out at a display width of 720.
    EXPECT_EQ(imageDisplayWidth(*image), 720);
    ImageBlockWidget* widget = nullptr;
    // The widget is looked up on each round because the view may not have built it yet.
    ASSERT_TRUE(pumpUntil([&] {
        widget = findOfType<ImageBlockWidget>(view);
        return widget && widget->view().viewState() == ImageViewState::shown;
    }));
    auto shown = const_cast<Gtk::Image&>(widget->view().picture()).get_pixbuf();
    ASSERT_TRUE(shown);
    // The bitmap itself is 720 wide: the picture is scaled down from 1600, not just laid out in a
    // narrower space.
    EXPECT_EQ(shown->get_width(), 720);
    EXPECT_TRUE(pumpUntil([&] { return widget->view().picture().get_opacity() == 1; }));

    // A picked picture carries no source address, so its strip stays hidden. The two lines below
    // check the label on its own: an address is cut to its host, and text that is no address comes
    // back unchanged.
    EXPECT_FALSE(widget->sourceStrip().get_visible());
    EXPECT_EQ(sourceStripText("https://photos.example.com/trip?id=4"), "photos.example.com");
    EXPECT_EQ(sourceStripText("not an address"), "not an address");

    widget->resizeTo(90);
    // 90 is below the smallest width, so 120 is committed. The document is asked again by id,
    // since image was taken from it before the resize.
    EXPECT_EQ(imageDisplayWidth(*editor.document().byId(image->id)), 120);
    // The view may have put another widget in place after the commit, so the old pointer isn't
    // relied on. The null checks cover a round in which no widget or no bitmap is there yet.
    ASSERT_TRUE(pumpUntil([&] {
        widget = findOfType<ImageBlockWidget>(view);
        auto pixbuf = widget ? const_cast<Gtk::Image&>(widget->view().picture()).get_pixbuf()
                             : Glib::RefPtr<Gdk::Pixbuf>();
        return pixbuf && pixbuf->get_width() == 120;
    }));
    // A GTK widget can have just one parent, so the view leaves the window before it is handed to
    // render.
    window.remove();
    design::gallery::saveArtifact(design::gallery::render(view, 800, 400), "picked-picture");
    EXPECT_TRUE(toasts_.empty());
}

// A chosen file that cannot be read says so and inserts nothing; an empty one gives nothing; an
// attachment the desktop cannot open says why.
TEST_F(MediaWidgetsTest, UnreadablePickedAndOpenedFilesSaySo) {
    // Neither the folder nor the file exists. The result is filled when opening fails and carries
    // the message to show.
    const auto failure = openWithDesktop((root_ / "missing" / "report.pdf").string());
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->empty());

    const auto missing = (root_ / "gone.png").string();
    // A read has three outcomes: failed is set, or failed is clear with no file, or there is a
    // file. Callers need the first two kept apart, because an empty file is no error.
    EXPECT_TRUE(readPickedFile(missing).failed);
    const auto empty = root_ / "empty.txt";
    std::ofstream(empty).close();
    const auto none = readPickedFile(empty.string());
    EXPECT_FALSE(none.failed);
    EXPECT_FALSE(none.file);
    const auto text = root_ / "notes.txt";
    // The temporary stream closes at the end of this statement, so the five bytes are on disk
    // before they are read back.
    std::ofstream(text) << "hello";
    const auto read = readPickedFile(text.string());
    ASSERT_TRUE(read.file);
    EXPECT_EQ(read.file->fileName, "notes.txt");
    EXPECT_EQ(read.file->bytes.size(), 5u);

    Editor editor(Document({thought_editor::makeParagraph(
        thought_editor::AttributedText::fromUtf8("Trip"), "paragraph", "p")}));
    auto media = embeds(editor);
    Gtk::Window window;
    // Setting this after embeds() works because the picker callback reads the flag through the
    // fixture at the time of the call.
    pickFails_ = true;
    // The order of this loop is the order of the two messages below: images first, then files.
    // Both arrive without pumping.
    for (bool images : {true, false}) {
        media->pickAndInsert(window, images);
    }
    EXPECT_EQ(toasts_, (std::vector<std::string>{"Could not open image picker",
                                                 "Could not open file picker"}));
    EXPECT_EQ(editor.document().size(), 1u);
}

// Puts three failures side by side that must not be mixed up: a stored file that doesn't decode, a
// web address that is not fetched, and an asset id with no row.
TEST_F(MediaWidgetsTest, BrokenAndWebPicturesShowPlaceholders) {
    auto truncated = picture(800, 600, "png", 0x808080ff);
    // Half a PNG still begins with the right signature but lacks the end of its pixel data, so the
    // file is found and then fails to decode. That makes it broken rather than missing.
    truncated.resize(truncated.size() / 2);
    const auto broken = addAsset(truncated, "half.png", "image");
    Editor editor(Document({thought_editor::makeParagraph({}, "paragraph", "p")}));
    auto media = embeds(editor);
    Gtk::Box box(Gtk::ORIENTATION_VERTICAL, 8);
    // Gtk::manage leaves each view to the box it is packed into. The box is declared after the
    // embeds, so the views are gone before the embeds are.
    auto* brokenView = Gtk::manage(new MediaImageView(*media, mediaUriForAsset(broken), 200, 0));
    auto* web =
        Gtk::manage(new MediaImageView(*media, "https://tracker.example/pixel.gif", 200, 0));
    auto* missing = Gtk::manage(new MediaImageView(*media, mediaUriForAsset("gone"), 200, 0));
    box.pack_start(*brokenView);
    box.pack_start(*web);
    box.pack_start(*missing);
    // Waits just for the end of loading, so that a wrong final state fails the comparison below
    // with its value instead of running out the time limit.
    ASSERT_TRUE(pumpUntil([&] {
        return brokenView->viewState() != ImageViewState::loading &&
               missing->viewState() != ImageViewState::loading;
    }));
    EXPECT_EQ(brokenView->viewState(), ImageViewState::broken);
    EXPECT_EQ(web->viewState(), ImageViewState::remoteNotLoaded);
    EXPECT_EQ(missing->viewState(), ImageViewState::missing);
    design::gallery::saveArtifact(design::gallery::render(box, 300, 600), "picture-placeholders");
}

TEST_F(MediaWidgetsTest, AttachmentCardsDescribeAndOpenSafely) {
    // 1536 bytes are 1.5 times 1024, which gives the "1.5 KB" below. The content is all 'x', so
    // this is a PDF by its name alone.
    const auto pdf = addAsset(std::vector<std::uint8_t>(1536, 'x'), "report.pdf", "file");
    const auto script =
        addAsset({'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'}, "run.sh", "file");
    Editor editor(Document({thought_editor::makeParagraph({}, "paragraph", "p")}));
    auto media = embeds(editor);
    FileBlockWidget card(*media, makeFileNode(mediaUriForAsset(pdf), "report.pdf"));
    FileBlockWidget runnable(*media, makeFileNode(mediaUriForAsset(script), "run.sh"));
    // The subtitle holds this text until the asset has been looked up, so the cards are not opened
    // before they know their files.
    ASSERT_TRUE(pumpUntil([&] {
        return card.subtitle().get_text() != "Preparing attachment…" &&
               runnable.subtitle().get_text() != "Preparing attachment…";
    }));
    EXPECT_EQ(card.title().get_text(), "report.pdf");
    EXPECT_EQ(card.subtitle().get_text(), "PDF • 1.5 KB");
    card.open();
    ASSERT_EQ(opened_.size(), 1u);
    // The stored file is named after the asset id, not after the name the card shows.
    EXPECT_TRUE(opened_[0].ends_with(pdf + ".pdf"));
    // The confirmation callback answers no, so the question is counted while opened_ keeps its one
    // entry from the card before.
    runnable.open();
    EXPECT_EQ(executableQuestions_, 1);
    EXPECT_EQ(opened_.size(), 1u) << "a script is not opened without a yes";
    // Inline previews under the header: neither a file that is no real PDF nor a script has one.
    ASSERT_TRUE(pumpUntil([&] {
        // The preview has a loading state of its own, apart from the subtitle's, and so it gets
        // its own wait.
        return card.inlinePreview().state() != InlinePreviewState::loading &&
               runnable.inlinePreview().state() != InlinePreviewState::loading;
    }));
    EXPECT_EQ(card.inlinePreview().state(), InlinePreviewState::unsupported);
    EXPECT_EQ(runnable.inlinePreview().state(), InlinePreviewState::unsupported);
    design::gallery::saveArtifact(design::gallery::render(card, 420, 260), "attachment-card");
}

// Covers three results for a text file: a long one cut short, a blank one described in words, and
// one whose asset doesn't exist.
TEST_F(MediaWidgetsTest, FileCardsPreviewTheirContentInline) {
    std::string longText;
    // Forty numbered lines are well past the cut, and the numbers show exactly where it falls.
    for (int i = 1; i <= 40; ++i) {
        longText += "Line " + std::to_string(i) + " of the meeting notes\n";
    }
    const auto notes = addAsset({longText.begin(), longText.end()}, "minutes.txt", "file");
    // Two spaces and a line break: a file of nothing but white space has bytes, yet is reported as
    // empty.
    const auto empty = addAsset({' ', '\n', ' '}, "blank.txt", "file");
    Editor editor(Document({thought_editor::makeParagraph({}, "paragraph", "p")}));
    auto media = embeds(editor);
    FileBlockWidget text(*media, makeFileNode(mediaUriForAsset(notes), "minutes.txt"));
    FileBlockWidget blank(*media, makeFileNode(mediaUriForAsset(empty), "blank.txt"));
    FileBlockWidget gone(*media, makeFileNode(mediaUriForAsset("not-here"), "gone.txt"));
    ASSERT_TRUE(pumpUntil([&] {
        return text.inlinePreview().state() == InlinePreviewState::text &&
               blank.inlinePreview().state() == InlinePreviewState::text &&
               gone.inlinePreview().state() == InlinePreviewState::missing;
    }));
    EXPECT_EQ(blank.inlinePreview().text(), "This file is empty.");
    // Only the first 18 lines are laid out; the rest of a long file never is.
    const std::string shown = text.inlinePreview().text();
    // Eighteen lines joined by 17 line breaks. The text ends with the last line itself, not with a
    // break after it.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 17);
    EXPECT_TRUE(shown.ends_with("Line 18 of the meeting notes"));
    design::gallery::saveArtifact(design::gallery::render(text, 420, 420),
                                  "attachment-inline-text");
}

TEST_F(MediaWidgetsTest, AudioPlaysToItsEnd) {
    const auto id = addAsset(wavOneSecond(), "tone.wav", "audio");
    Editor editor(Document({thought_editor::makeParagraph({}, "paragraph", "p")}));
    auto media = embeds(editor);
    Gtk::Window window;
    auto* audio = Gtk::manage(new AudioBlockWidget(*media, makeAudioNode(mediaUriForAsset(id))));
    window.add(*audio);
    window.show_all();
    // The duration is known once the file has been loaded, and the labels and the seeking below
    // depend on it. The tone has 8000 samples at 8000 per second, which reads "0:01".
    ASSERT_TRUE(pumpUntil([&] { return audio->controller().durationMs() > 0; }));
    EXPECT_EQ(audio->statusLabel().get_text(), "0:01");
    EXPECT_EQ(audio->positionLabel().get_text(), "0:00");
    EXPECT_TRUE(audio->controller().canSeek());
    EXPECT_EQ(audio->playButton().get_tooltip_text(), "Play voice note");
    spawn(audio->controller().seekToMilliseconds(60'000), "seek");  // past the end: held there
    EXPECT_LE(audio->controller().positionMs(), audio->controller().durationMs());
    // Goes back to the start, so that the playback below runs through the whole second and its end
    // is reached by playing, not by the seek above.
    spawn(audio->controller().seekToMilliseconds(0), "seek");
    audio->playButton().clicked();
    // Playing and completed are waited for one after the other: the first proves that the click
    // started playback, the second that it ran out by itself.
    ASSERT_TRUE(pumpUntil([&] { return audio->controller().playerState().playing; }));
    EXPECT_EQ(audio->playButton().get_tooltip_text(), "Pause voice note");
    ASSERT_TRUE(pumpUntil([&] {
        return audio->controller().playerState().processing == AudioProcessingState::completed;
    }));
    // At the end the position label shows the full length; it has not jumped back to 0:00.
    EXPECT_EQ(audio->positionLabel().get_text(), "0:01");
    window.remove();
    design::gallery::saveArtifact(design::gallery::render(*audio, 400, 60), "audio-block");
}

}  // namespace
}  // namespace kestrova::media

namespace kestrova::pdf {
namespace {

// A plain test without the fixture, so it checks for a display and makes its own folder. It
// exports twice, first a note with nothing in it and then one with text, through the same
// callbacks.
TEST(PdfExportAction, SavesWhereTheUserChoseOrSaysNothingToExport) {
    if (!design::gallery::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    bindMainContext();
    char pattern[] = "/tmp/kv-pdf-ui-XXXXXX";
    const std::filesystem::path root = mkdtemp(pattern);
    Gtk::Window window;
    window.show_all();
    std::vector<std::string> toasts;
    // The outer optional tells whether done has run at all; the inner one holds the saved path, or
    // nothing when no file was written.
    std::optional<std::optional<std::filesystem::path>> finished;

    PdfExportRequest empty;
    empty.note = db::Thought{};
    // Two spaces are text, but blank text, and count as nothing to export.
    empty.document = thought_editor::Document(
        {thought_editor::makeParagraph(thought_editor::AttributedText::fromUtf8("  "))});
    empty.title = " ";
    empty.toast = [&](const std::string& m, bool) { toasts.push_back(m); };
    empty.done = [&](auto saved) { finished = saved; };
    // The refusal comes before this call returns, so the message and the result are checked
    // without pumping.
    exportNoteAsPdf(window, empty);
    EXPECT_EQ(toasts, std::vector<std::string>{"Nothing to export"});
    ASSERT_TRUE(finished);
    EXPECT_FALSE(*finished);

    // Without this reset the wait after the second export would be satisfied by the first one's
    // answer.
    finished.reset();
    // The copy takes over toast and done, so the second export reports into the same variables.
    // The title, folder, document and the two chooser callbacks are set anew.
    PdfExportRequest request = empty;
    request.title = "Plan";
    request.mediaFolder = root / "media_assets";
    request.document = thought_editor::Document(
        {thought_editor::makeParagraph(thought_editor::AttributedText::fromUtf8("Body"))});
    std::string suggested;
    // Answers at once, with a name that differs from the suggested one. The path reported at the
    // end must therefore come from this choice and not from the suggestion.
    request.chooseDestination = [&](Gtk::Widget&, const std::string& name, auto answer) {
        suggested = name;
        answer(root / "saved.pdf");
    };
    bool offered = false;
    request.offerFolder = [&](Gtk::Widget&, const std::filesystem::path&) { offered = true; };
    exportNoteAsPdf(window, request);
    ASSERT_TRUE(media::pumpUntil([&] { return finished.has_value(); }));
    ASSERT_TRUE(*finished);
    EXPECT_EQ(**finished, root / "saved.pdf");
    // Just the start of the suggested name is checked: the note's title and a dash.
    EXPECT_TRUE(suggested.starts_with("Plan-"));
    EXPECT_TRUE(offered);
    std::ifstream in(root / "saved.pdf", std::ios::binary);
    // The first four bytes of a PDF are its signature, enough to tell that a real document was
    // written to the chosen path.
    std::string head(4, '\0');
    in.read(head.data(), 4);
    EXPECT_EQ(head, "%PDF");
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace kestrova::pdf

namespace kestrova::media {
namespace {

// Runs one document through four steps: a pasted picture, pasted text, a pasted file that is too
// large, and a second picture dropped onto the first. Later steps build on the blocks that earlier
// ones left behind.
TEST_F(MediaWidgetsTest, PastedPictureAndPairingByDrop) {
    Editor editor(Document({thought_editor::makeParagraph(
        thought_editor::AttributedText::fromUtf8("Notes"), "paragraph", "p")}));
    auto media = embeds(editor);
    // Offset 5 is the end of "Notes", so the paste finds a caret in the document.
    auto caret = std::make_shared<thought_editor::ChangeSelectionRequest>();
    caret->selection = thought_editor::DocumentSelection::collapsed({"p", 5});
    editor.execute(caret);

    Gtk::Window window;
    window.show_all();
    auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 64, 48);
    pixbuf->fill(0x33aa55ff);
    Gtk::Clipboard::get()->set_image(pixbuf);
    // Empty means that no answer has come yet, which keeps a slow answer apart from a plain no. It
    // is reset before each further paste for the same reason.
    std::optional<bool> taken;
    media->pasteFromClipboard([&](bool t) { taken = t; });
    ASSERT_TRUE(pumpUntil([&] { return taken.has_value(); }));
    EXPECT_TRUE(*taken);
    std::vector<BlockPtr> images;
    // The paste may say that it took the clipboard before the block is inserted, so the block gets
    // its own wait. The list is cleared on each round, or the same picture would be collected
    // again.
    ASSERT_TRUE(pumpUntil([&] {
        images.clear();
        for (const auto& b : editor.document().blocks()) {
            if (b->kind == BlockKind::Image) {
                images.push_back(b);
            }
        }
        return !images.empty();
    }));
    // Follows the link from the block to the database: the asset id is read out of the block's
    // address, and the row is fetched by that id.
    const auto asset = *wait(assets_->getByAssetId(*assetIdFromMediaUri(images[0]->url)));
    ASSERT_TRUE(asset.displayName);
    EXPECT_TRUE(asset.displayName->starts_with("Image "));
    // "Image " takes six characters, which leaves five. Their text isn't compared, just their
    // number.
    EXPECT_EQ(asset.displayName->size(), 11u);
    EXPECT_EQ(asset.intrinsicWidth, 64);

    // Plain text on the clipboard is left to the text paste.
    Gtk::Clipboard::get()->set_text("just words");
    taken.reset();
    media->pasteFromClipboard([&](bool t) { taken = t; });
    ASSERT_TRUE(pumpUntil([&] { return taken.has_value(); }));
    EXPECT_FALSE(*taken);

    // A file copied in a file manager that is too large: explained, and nothing else pasted.
    const auto huge = root_ / "huge-paste.mov";
    std::ofstream(huge).close();
    // Grows the file to the limit without writing any data. A size equal to the limit is already
    // refused by the fixture's check.
    std::filesystem::resize_file(huge, kMaxSyncableFileBytes);
    const std::string hugeUri = Gio::File::create_for_path(huge.string())->get_uri();
    // GTK calls the first function when someone asks for the data, which can be after this
    // statement has ended, so it keeps its own copy of the address. There is nothing to release,
    // so the second function is empty.
    Gtk::Clipboard::get()->set(
        {Gtk::TargetEntry("text/uri-list")},
        [hugeUri](Gtk::SelectionData& data, guint) { data.set_uris({hugeUri}); }, [] {});
    taken.reset();
    // Drops any sizes recorded by the picture paste, so that the comparison below sees this file's
    // size alone.
    sizeChecks_.clear();
    media->pasteFromClipboard([&](bool t) { taken = t; });
    ASSERT_TRUE(pumpUntil([&] { return taken.has_value(); }));
    EXPECT_TRUE(*taken) << "its path is not pasted as text";
    // The answer to the paste and the question about the size may come in either order, so each is
    // waited for.
    ASSERT_TRUE(pumpUntil([&] { return !sizeChecks_.empty(); }));
    EXPECT_EQ(sizeChecks_, std::vector<std::int64_t>{kMaxSyncableFileBytes});

    // A second picture dropped onto the first makes a row, split in half.
    const auto second =
        makeImageNode(addAsset(picture(40, 40, "png", 0xaa3355ff), "b.png", "image"), 200);
    auto insert = std::make_shared<thought_editor::InsertNodeRequest>();
    // An index equal to the number of blocks appends the picture at the end.
    insert->index = editor.document().size();
    insert->block = second;
    editor.execute(insert);
    ImageBlockWidget target(*media, images[0]);
    // The drop is named by block id, which is why the second picture had to be in the document
    // first. The widget stands alone here, but its embeds edit the same document.
    target.acceptDroppedImage(second->id);
    BlockPtr row;
    ASSERT_TRUE(pumpUntil([&] {
        for (const auto& b : editor.document().blocks()) {
            if (b->kind == BlockKind::ImageRow) {
                row = b;
            }
        }
        return row != nullptr;
    }));
    EXPECT_EQ(row->split, 50);
    // The dropped picture takes the second place in the row, and the one it was dropped on keeps
    // the first.
    EXPECT_EQ(row->imageRowItems[1].assetId, assetIdFromMediaUri(second->url));
    for (const auto& b : editor.document().blocks()) {
        EXPECT_NE(b->kind, BlockKind::Image) << "both pictures moved into the row";
    }
    ImageRowWidget shown(*media, row);
    // The row loads its pictures through the main loop. The wait lets the first one that is found
    // finish, so the saved image doesn't show it still loading.
    ASSERT_TRUE(pumpUntil([&] {
        return findOfType<MediaImageView>(shown) &&
               findOfType<MediaImageView>(shown)->viewState() != ImageViewState::loading;
    }));
    design::gallery::saveArtifact(design::gallery::render(shown, 620, 240), "image-row");
    // Dragging the divider and the bottom edge ends in commits within the row's limits.
    shown.commitSplit(95);
    shown.commitHeight(1000);
    EXPECT_EQ(editor.document().byId(row->id)->split, 80);
    EXPECT_EQ(editor.document().byId(row->id)->displayHeight, 720);
}

}  // namespace
}  // namespace kestrova::media

namespace kestrova::media {
namespace {

TEST_F(MediaWidgetsTest, DesktopDropsInsertAtTheDropPoint) {
    Editor editor(
        Document({thought_editor::makeParagraph(thought_editor::AttributedText::fromUtf8("first"),
                                                "paragraph", "a"),
                  thought_editor::makeParagraph(thought_editor::AttributedText::fromUtf8("second"),
                                                "paragraph", "b")}));
    auto media = embeds(editor);
    thought_editor::view::DocumentViewHooks hooks;
    std::optional<thought_editor::view::DroppedFiles> received;
    // The view gets its hooks when it is constructed, so this one has to be set before that.
    hooks.dropFiles = [&](thought_editor::view::DroppedFiles files, auto) { received = files; };
    thought_editor::view::DocumentView view(editor, hooks);
    // File drags are offered to the view before its own text targets.
    GtkTargetList* targets = gtk_drag_dest_get_target_list(GTK_WIDGET(view.gobj()));
    guint info = 0;
    // The lookup stops at the first entry for the type and hands back that entry's number. Finding
    // 7001 thus shows that the entry for files comes ahead of any other for the same type.
    ASSERT_TRUE(gtk_target_list_find(targets, gdk_atom_intern("text/uri-list", FALSE), &info));
    EXPECT_EQ(info, 7001u);

    const auto file = root_ / "notes.txt";
    std::ofstream(file) << "some notes";
    // Passes two paths and one picture as bytes, at offset 5 of "a", which is the end of "first".
    // The missing path is passed over, so two blocks become four.
    media->insertDropped({file.string(), (root_ / "missing.bin").string()}, "",
                         picture(30, 20, "png", 0x123456ff),
                         thought_editor::DocumentPosition{"a", 5});
    ASSERT_TRUE(pumpUntil([&] { return editor.document().size() >= 4; }));
    const auto& blocks = editor.document().blocks();
    EXPECT_EQ(blocks[0]->id, "a");
    // The picture given as bytes goes in ahead of the files given as paths, and both follow the
    // paragraph they were dropped on.
    EXPECT_EQ(blocks[1]->kind, BlockKind::Image) << "inserted where it was dropped";
    EXPECT_EQ(blocks[2]->kind, BlockKind::File);
    EXPECT_EQ(blocks[2]->altText, "notes.txt");

    // With no readable file, no picture and no position, nothing is left to insert. The message is
    // there as soon as the call returns.
    media->insertDropped({(root_ / "missing.bin").string()}, "", {}, std::nullopt);
    EXPECT_EQ(toasts_.back(), "Drop files to insert");
}

// A drop of several files is judged file by file: one that is too large is explained and left out,
// and the others still go in.
TEST_F(MediaWidgetsTest, DroppedFilesTooLargeAreExplainedAndTheRestInserted) {
    Editor editor(Document({thought_editor::makeParagraph(
        thought_editor::AttributedText::fromUtf8("text"), "paragraph", "a")}));
    auto media = embeds(editor);
    const auto huge = root_ / "huge.mov";
    std::ofstream(huge).close();
    std::filesystem::resize_file(huge, kMaxSyncableFileBytes);  // sparse: never read
    const auto small = root_ / "small.txt";
    std::ofstream(small) << "small";
    // The large file comes first on purpose of order: if its refusal ended the whole drop,
    // small.txt would not arrive and the wait below would fail.
    media->insertDropped({huge.string(), small.string()}, "", {}, std::nullopt);
    ASSERT_TRUE(pumpUntil([&] { return editor.document().size() >= 2; }));
    EXPECT_EQ(editor.document().blocks()[1]->altText, "small.txt");
    EXPECT_NE(std::find(sizeChecks_.begin(), sizeChecks_.end(), kMaxSyncableFileBytes),
              sizeChecks_.end())
        << "the too-large file was explained";
    // "small" is five bytes long, so a recorded 5 shows that accepted files are asked about too.
    EXPECT_NE(std::find(sizeChecks_.begin(), sizeChecks_.end(), 5), sizeChecks_.end())
        << "the inserted file passed the same check";

    // Only too-large files: the notice says why, and no "Drop files to insert" follows.
    const std::size_t toasts = toasts_.size();
    sizeChecks_.clear();
    // The same path given twice is asked about twice; repeated paths are not merged.
    media->insertDropped({huge.string(), huge.string()}, "", {}, std::nullopt);
    ASSERT_TRUE(pumpUntil([&] { return sizeChecks_.size() == 2; }));
    EXPECT_EQ(toasts_.size(), toasts);
}

}  // namespace
}  // namespace kestrova::media

namespace kestrova::media {
namespace {

TEST_F(MediaWidgetsTest, AttachmentPreviewShowsPdfPages) {
    // A one-page PDF drawn with Cairo.
    std::vector<std::uint8_t> pdf;
    {
        // Cairo hands over the PDF in pieces as it produces them. The callback is a C function
        // pointer, so the lambda can't capture anything, and the vector reaches it through the
        // closure argument.
        auto* surface = cairo_pdf_surface_create_for_stream(
            [](void* closure, const unsigned char* data, unsigned int length) {
                auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
                out->insert(out->end(), data, data + length);
                return CAIRO_STATUS_SUCCESS;
            },
            &pdf, 200, 100);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 0.8, 0.1, 0.1);
        cairo_rectangle(cr, 20, 20, 160, 60);
        cairo_fill(cr);
        cairo_destroy(cr);
        // Finishing the surface writes out what is left of the PDF through the callback. The bytes
        // are complete after this, so it must come before they are stored, and while the vector
        // still exists.
        cairo_surface_finish(surface);
        cairo_surface_destroy(surface);
    }
    const auto id = addAsset(pdf, "scan.pdf", "file");
    Editor editor(Document({thought_editor::makeParagraph({}, "paragraph", "p")}));
    auto media = embeds(editor);
    std::optional<AttachmentPreviewContent> shown;
    std::function<void()> openExternally;
    // Replaces the callback through the live context, before the card is built. It keeps the
    // content and the opener, so the test can use them after the preview call has returned.
    media->context().showPreview = [&](Gtk::Widget&, AttachmentPreviewContent content,
                                       std::function<void()> open) {
        shown = std::move(content);
        openExternally = std::move(open);
    };
    FileBlockWidget card(*media, makeFileNode(mediaUriForAsset(id), "scan.pdf"));
    ASSERT_TRUE(pumpUntil([&] { return card.subtitle().get_text() != "Preparing attachment…"; }));
    // The card's own preview is a second load that follows the asset lookup. This file is a real
    // PDF, so the state becomes pdf, where a file that just bears the name ends as unsupported.
    ASSERT_TRUE(pumpUntil([&] { return card.inlinePreview().state() == InlinePreviewState::pdf; }))
        << "the first page shows inside the card";
    design::gallery::saveArtifact(design::gallery::render(card, 420, 300), "attachment-inline-pdf");
    // The callback runs inside this call, so shown is checked right away.
    card.preview();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->prepared.kind, AttachmentPreviewKind::pdf);
    EXPECT_EQ(shown->fileName, "scan.pdf");
    // The opener passed along with the preview leads to the same openFile callback as opening the
    // card does.
    openExternally();
    EXPECT_EQ(opened_.size(), 1u);

    Gtk::Window window;
    window.set_default_size(800, 600);
    window.show_all();
    // The captured content now goes to the real dialog, with an opener that does nothing.
    Gtk::Dialog* dialog = showAttachmentPreview(window, *shown, [] {});
    // The condition is never true, so this simply runs the main loop for the whole time and lets
    // the dialog be drawn. The false result is expected and ignored.
    pumpUntil([] { return false; }, std::chrono::milliseconds(200));
    auto* page = dialog->get_content_area();
    // Copies the pixels from the dialog's window, so it must happen while the dialog is open. The
    // call returns a new reference, which Glib::wrap takes over.
    design::gallery::saveArtifact(
        Glib::wrap(gdk_pixbuf_get_from_window(dialog->get_window()->gobj(), 0, 0,
                                              dialog->get_allocated_width(),
                                              dialog->get_allocated_height())),
        "pdf-preview");
    EXPECT_NE(page, nullptr);
    dialog->response(Gtk::RESPONSE_CLOSE);
    // Gives the loop a moment to deal with the closing before the windows go out of scope.
    pumpUntil([] { return false; }, std::chrono::milliseconds(50));
}

}  // namespace
}  // namespace kestrova::media

namespace kestrova::media {
namespace {

// A download coordinator the test drives by hand.
class FakeDownloads : public MediaDownloadSource {
  public:
    // One state serves every asset id, so a test with this source should follow a single asset.
    MediaDownloadState stateFor(const std::string&) const override { return state; }
    // Moves the state without telling the listener. A widget learns of it by asking stateFor after
    // its request; set() is the way that notifies.
    void request(const std::string& id, bool) override {
        requests.push_back(id);
        if (onRequest) {
            state = *onRequest;
        }
    }
    // Records the id and leaves the state alone, so a failed download stays failed until the test
    // sets something else.
    void retry(const std::string& id) override { retries.push_back(id); }
    // There is one slot, so a later listener takes the place of an earlier one. The returned
    // object is a mere token and carries no link to the listener.
    std::shared_ptr<void> listen(const std::string&,
                                 std::function<void(const MediaDownloadState&)> l) override {
        listener = std::move(l);
        return std::make_shared<int>(0);
    }
    // The state is stored before the listener runs, so a listener that asks stateFor sees the same
    // value it was given. Without a listener the state is still changed.
    void set(MediaDownloadState next) {
        state = next;
        if (listener) {
            listener(state);
        }
    }
    MediaDownloadState state;
    std::optional<MediaDownloadState> onRequest;  // the state a request moves the asset to
    std::vector<std::string> requests;
    std::vector<std::string> retries;
    std::function<void(const MediaDownloadState&)> listener;
};

// Opening an attachment whose file is not on this device asks for it first and then says what
// its download does: a fetch under way is no error; a file the cloud no longer has is.
TEST_F(MediaWidgetsTest, OpeningAMissingAttachmentAsksForItAndSaysWhatItsDownloadDoes) {
    const auto id = thought_editor::newNodeId();
    // The row has no local path and no file was written, which is how an asset looks when it is
    // known here but its bytes are not.
    notes::NewMediaAsset asset;
    asset.assetId = id;
    asset.thoughtId = note_;
    asset.mediaType = "file";
    asset.fileExtension = "pdf";
    asset.byteSize = 4096;
    wait(assets_->createAsset(asset));
    Editor editor(Document({thought_editor::makeParagraph({}, "paragraph", "p")}));
    auto downloads = std::make_shared<FakeDownloads>();
    MediaDownloadState queued;
    queued.stage = MediaDownloadStage::queued;
    downloads->onRequest = queued;
    auto media = embeds(editor);
    // Set before the card is built, so that the card finds the source from the start. embeds()
    // itself assigns none.
    media->context().downloads = downloads;
    // Keeps the error flag next to each message; the fixture's own list drops it, and here it is
    // half of what is checked.
    std::vector<std::pair<std::string, bool>> said;
    media->context().toast = [&](const std::string& message, bool isError) {
        said.emplace_back(message, isError);
    };
    FileBlockWidget card(*media, makeFileNode(mediaUriForAsset(id), "scan.pdf"));
    ASSERT_TRUE(pumpUntil([&] { return card.subtitle().get_text() != "Preparing attachment…"; }));
    // Building the card may already have asked for the file. Clearing the list leaves just the
    // request made by the preview.
    downloads->requests.clear();
    card.preview();
    EXPECT_EQ(downloads->requests, std::vector<std::string>{id});
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], std::make_pair(std::string("Fetching this file from your cloud."), false));

    MediaDownloadState gone;
    gone.stage = MediaDownloadStage::unavailable;
    // The next request moves the asset to unavailable, so the message has to come from the state
    // after asking, not from the queued one before it.
    downloads->onRequest = gone;
    card.open();
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[1], std::make_pair(std::string("Your cloud no longer has this file."), true));
}

// Takes a voice note through its life without a file: asked for, half fetched, failed, retried,
// and finally loaded and ready to play.
TEST_F(MediaWidgetsTest, MissingVoiceNoteDownloadsAndThenPlays) {
    const auto id = thought_editor::newNodeId();
    notes::NewMediaAsset asset;
    asset.assetId = id;
    asset.thoughtId = note_;
    asset.mediaType = "audio";
    asset.fileExtension = "wav";
    // The size that wavOneSecond() produces: 44 bytes of header and 16000 of samples.
    asset.byteSize = 16044;
    wait(assets_->createAsset(asset));
    Editor editor(Document({thought_editor::makeParagraph({}, "paragraph", "p")}));
    auto downloads = std::make_shared<FakeDownloads>();
    auto media = embeds(editor);
    media->context().downloads = downloads;
    Gtk::Window window;
    auto* audio = Gtk::manage(new AudioBlockWidget(*media, makeAudioNode(mediaUriForAsset(id))));
    window.add(*audio);
    window.show_all();
    ASSERT_TRUE(pumpUntil([&] { return !downloads->requests.empty(); }))
        << "asked for once the load came back empty";
    // onRequest is not set, so the request has left the source idle and the label still speaks of
    // missing audio.
    EXPECT_EQ(audio->statusLabel().get_text(), "Audio unavailable");
    MediaDownloadState half;
    half.stage = MediaDownloadStage::downloading;
    half.receivedBytes = 8022;
    half.totalBytes = 16044;
    // The listener runs inside set(), so the label and the ring are checked without pumping. 8022
    // of 16044 bytes are 50 percent.
    downloads->set(half);
    EXPECT_EQ(audio->statusLabel().get_text(), "Downloading… 50%");
    EXPECT_TRUE(audio->showsProgressRing());
    EXPECT_FALSE(audio->playButton().get_visible());
    MediaDownloadState failed;
    failed.stage = MediaDownloadStage::failed;
    downloads->set(failed);
    EXPECT_EQ(audio->statusLabel().get_text(), "Download failed");
    // The click below goes through the button, so the test stops here if the button isn't shown.
    ASSERT_TRUE(audio->retryButton().get_visible());
    audio->retryButton().clicked();
    EXPECT_EQ(downloads->retries, std::vector<std::string>{id});
    window.remove();
    design::gallery::saveArtifact(design::gallery::render(*audio, 420, 120), "audio-missing");
    window.add(*audio);
    // The file arrives: fetched, then idle again, and the card loads it.
    LocalMediaStore(root_ / "media_assets").writeAsset(id, wavOneSecond(), "wav", std::nullopt);
    // The file is on disk before these two calls. Going from downloading back to idle is what
    // tells the card to load, and it would find nothing if the order were turned round.
    downloads->set(half);
    downloads->set(MediaDownloadState{});
    ASSERT_TRUE(pumpUntil([&] { return audio->controller().isReady(); }));
    EXPECT_EQ(audio->statusLabel().get_text(), "0:01");
    EXPECT_TRUE(audio->playButton().get_visible());
}

// The download ring eases to each new fraction over 260 ms and, once there, asks for no more
// frames; without a fraction it turns, and off screen it asks for none.
TEST(DownloadRing, EasesToNewProgressAndRestsWhenStill) {
    using std::chrono::milliseconds;
    struct Case {
        double from, to;
        milliseconds at;
        double arc;
    };
    // The curve covers 1 - (1 - t)^3 of the way at time t. At 130 of 260 ms that is 0.875, so
    // going from 0.8 to 0.4 gives 0.8 - 0.4 × 0.875 = 0.45. From 260 ms on the arc stays at its
    // target.
    for (const Case& c :
         {Case{0, 1, milliseconds(0), 0}, Case{0, 1, milliseconds(130), 0.875},
          Case{0.2, 0.6, milliseconds(260), 0.6}, Case{0.2, 0.6, milliseconds(900), 0.6},
          Case{0.8, 0.4, milliseconds(130), 0.45}}) {
        EXPECT_NEAR(downloadRingArcAt(c.from, c.to, c.at), c.arc, 1e-9)
            << c.from << " -> " << c.to << " at " << c.at.count();
    }
    // The arithmetic above needs no display and has been checked by now; the skip affects just the
    // part with a real ring.
    if (!design::gallery::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    Gtk::Window window;
    MediaDownloadProgressRing ring(30, 2.6);
    window.add(ring);
    window.show_all();
    // The ring asks for frames while it is on screen, so it must be mapped before that is tested.
    ASSERT_TRUE(pumpUntil([&] { return ring.get_mapped(); }));
    EXPECT_TRUE(ring.ticking());  // no fraction yet: the arc turns

    ring.setFraction(0.5);
    EXPECT_EQ(ring.shownFraction(), 0);  // grows from empty, not at once
    EXPECT_TRUE(ring.ticking());
    ASSERT_TRUE(pumpUntil([&] { return !ring.ticking(); }));
    // Compared exactly: the last step lands on the target itself and not merely close to it.
    EXPECT_EQ(ring.shownFraction(), 0.5);
    ring.setFraction(0.5);  // the same value again moves nothing
    EXPECT_FALSE(ring.ticking());
    ring.setFraction(0.75);
    EXPECT_TRUE(ring.ticking());
    ASSERT_TRUE(pumpUntil([&] { return !ring.ticking(); }));
    EXPECT_EQ(ring.shownFraction(), 0.75);

    // Hiding the window takes the ring off the screen. Dropping the fraction would normally set it
    // turning, so this shows that being unseen wins; once shown again, it starts by itself.
    window.hide();
    ring.setFraction(std::nullopt);
    EXPECT_FALSE(ring.ticking()) << "an unseen ring asks for frames";
    window.show();
    ASSERT_TRUE(pumpUntil([&] { return ring.get_mapped(); }));
    EXPECT_TRUE(ring.ticking());
    window.remove();
}

TEST_F(MediaWidgetsTest, MissingPictureDownloadsAndThenShows) {
    // A row whose file is not on this device yet.
    const auto id = thought_editor::newNodeId();
    notes::NewMediaAsset asset;
    asset.assetId = id;
    asset.thoughtId = note_;
    asset.mediaType = "image";
    asset.fileExtension = "png";
    asset.byteSize = 2048;
    wait(assets_->createAsset(asset));
    Editor editor(Document({thought_editor::makeParagraph({}, "paragraph", "p")}));
    auto downloads = std::make_shared<FakeDownloads>();
    auto media = embeds(editor);
    media->context().downloads = downloads;
    // A height of 0 goes with the width of 300, and there is no file yet, so the view settles on
    // missing and puts up its download panel.
    MediaImageView view(*media, mediaUriForAsset(id), 300, 0);
    ASSERT_TRUE(pumpUntil([&] { return view.viewState() == ImageViewState::missing; }));
    // The cast gives null for no panel as well as for a panel of another type, and the check stops
    // the test before it is used. The pointer is good just while the panel is up; once the picture
    // shows, statusPanel() is null.
    auto* panel = dynamic_cast<MediaDownloadStatusView*>(view.statusPanel());
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return !downloads->requests.empty(); }));
    // Looks at the first request alone, so a view that asks more than once is accepted.
    EXPECT_EQ(downloads->requests.front(), id);
    // Nothing has been reported by the source yet, and the panel already speaks of downloading.
    EXPECT_EQ(panel->title().get_text(), "Downloading");

    MediaDownloadState half;
    half.stage = MediaDownloadStage::downloading;
    half.receivedBytes = 1024;
    half.totalBytes = 2048;
    downloads->set(half);
    EXPECT_EQ(panel->message().get_text(), "1.0 KB of 2.0 KB · 50%");
    MediaDownloadState failed;
    failed.stage = MediaDownloadStage::failed;
    downloads->set(failed);
    EXPECT_EQ(panel->title().get_text(), "Download failed");
    panel->action().clicked();
    // The fake doesn't react to a retry, so the panel's click is judged by the recorded id.
    EXPECT_EQ(downloads->retries, std::vector<std::string>{id});

    // The file arrives: the coordinator goes back to idle and the picture shows.
    LocalMediaStore(root_ / "media_assets")
        .writeAsset(id, picture(60, 40, "png", 0x44aa88ff), "png", std::nullopt);
    downloads->set(half);
    downloads->set(MediaDownloadState{});
    // Stays empty unless the callback runs, so the comparison with 0.0 below also fails when the
    // view never reports that it has settled.
    std::optional<double> opacityWhenShown;
    // Set before the loop is pumped again, in time for the moment the picture arrives. Reading the
    // opacity after the wait could find the fade already under way.
    view.setOnSettled([&] { opacityWhenShown = view.picture().get_opacity(); });
    ASSERT_TRUE(pumpUntil([&] { return view.viewState() == ImageViewState::shown; }));
    EXPECT_EQ(view.statusPanel(), nullptr);
    // Arriving after its view was built, the picture fades in from transparent over 180 ms.
    EXPECT_EQ(opacityWhenShown, 0.0);
    Gtk::Window window;
    window.add(view);
    window.show_all();
    EXPECT_TRUE(pumpUntil([&] { return view.picture().get_opacity() == 1; }));
    // The view is declared before the window and outlives it, so it is taken out before the window
    // goes.
    window.remove();
}

}  // namespace
}  // namespace kestrova::media

namespace kestrova::media {
namespace {

// A copied picture is offered under its own format, and a BMP gets a PNG version ahead of it,
// since a program that pastes may take the first type it knows.
TEST_F(MediaWidgetsTest, CopiedPicturesOfferPngFirst) {
    Editor editor(Document({thought_editor::makeParagraph({}, "paragraph", "p")}));
    auto media = embeds(editor);
    Gtk::Window window;
    window.show_all();
    // Copies one asset and returns the picture types then on the clipboard, in the order offered.
    // A message is shown for success and for failure alike, so its arrival marks the end of the
    // copy.
    const auto targetsAfterCopy = [&](const std::string& id) {
        toasts_.clear();
        media->copyImage(id);
        EXPECT_TRUE(pumpUntil([&] { return !toasts_.empty(); }));
        std::optional<std::vector<std::string>> images;
        Gtk::Clipboard::get()->request_targets([&](const std::vector<Glib::ustring>& targets) {
            // Filled even if no picture type is found, which tells an answer without pictures from
            // no answer yet.
            images.emplace();
            for (const auto& t : targets) {
                if (t.raw().starts_with("image/")) {
                    images->push_back(t);
                }
            }
        });
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda has one to
        // return. The fallback below then gives an empty list.
        EXPECT_TRUE(pumpUntil([&] { return images.has_value(); }));
        return images.value_or(std::vector<std::string>{});
    };
    // The bytes are BMP, as the type and the file name say, so two types are offered.
    const auto gif = addAsset(picture(8, 8, "bmp", 0x112233ff), "dot.bmp", "image");
    EXPECT_EQ(targetsAfterCopy(gif), (std::vector<std::string>{"image/png", "image/bmp"}));
    EXPECT_EQ(toasts_.back(), "Image copied");
    const auto jpeg = addAsset(picture(8, 8, "jpeg", 0x112233ff), "dot.jpg", "image");
    // A JPEG is offered as it is, with no PNG beside it.
    EXPECT_EQ(targetsAfterCopy(jpeg), (std::vector<std::string>{"image/jpeg"}));
    // No asset has this id. The returned types are ignored here; the message is what counts.
    targetsAfterCopy("gone");  // nothing to copy: the clipboard keeps what it had
    EXPECT_EQ(toasts_.back(), "Unable to copy image");
}

}  // namespace
}  // namespace kestrova::media

namespace kestrova::media {
namespace {

TEST_F(MediaWidgetsTest, SourceStripShowsTheHostAndFollowsTheBlock) {
    const auto id = addAsset(picture(20, 20, "png", 0x101010ff), "s.png", "image");
    Editor editor(Document(
        {thought_editor::makeParagraph({}, "paragraph", "p"), makeImageNode(id, 200, "img")}));
    auto media = embeds(editor);
    // An address without a scheme is accepted too, and its host is still found.
    ASSERT_TRUE(setImageSource(editor, "img", "news.example.org/story"));
    ImageBlockWidget widget(*media, editor.document().byId("img"));
    EXPECT_TRUE(widget.sourceStrip().get_visible());
    EXPECT_EQ(widget.sourceStrip().get_label(), "news.example.org");
    // An empty address takes the source away again, and the call reports success as it does for
    // setting one.
    ASSERT_TRUE(setImageSource(editor, "img", ""));
    // No view is connected here to pass changes on, so the widget is given the new block by hand.
    // Until then it holds the one it was built with.
    widget.setBlock(editor.document().byId("img"));
    EXPECT_FALSE(widget.sourceStrip().get_visible());
}

}  // namespace
}  // namespace kestrova::media
