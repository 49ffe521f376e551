// Selecting attachment cards in a live document view: a click makes the block the selection, the
// border follows it, and the delete button shows only while the block is selected and the
// editor has focus; confirming it deletes the block.
#include "features/thought_editor/media/ui/image_preview_card.h"
#include "media_selection_support.h"
#include "support/xtest_input.h"

namespace kestrova::media {
namespace {

TEST_F(MediaSelectionTest, ClickSelectsCardsAndTheirDeleteButtonFollowsFocus) {
    const auto pdf = addAsset(std::vector<std::uint8_t>(1536, 'x'), "report.pdf", "file");
    const auto wav = addAsset(wavOneSecond(), "memo.wav", "audio");
    Editor editor(
        Document({thought_editor::makeParagraph(thought_editor::AttributedText::fromUtf8("Before"),
                                                "paragraph", "p"),
                  makeFileNode(mediaUriForAsset(pdf), "report.pdf", "file"),
                  makeAudioNode(mediaUriForAsset(wav), "audio"),
                  thought_editor::makeParagraph({}, "paragraph", "q")}));
    auto media = embeds(editor);
    std::vector<std::pair<std::string, std::string>> asked;
    bool confirm = false;
    media->context().confirmDeletion = [&](Gtk::Widget&, const std::string& title,
                                           const std::string& message) {
        asked.emplace_back(title, message);
        return confirm;
    };
    EditorWindow window(editor, *media);
    FileBlockWidget* file = nullptr;
    AudioBlockWidget* audio = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        file = findOfType<FileBlockWidget>(window.view);
        audio = findOfType<AudioBlockWidget>(window.view);
        return file && audio && file->get_mapped() && audio->get_mapped();
    }));
    const design::ColorScheme& scheme = design::ThemeRuntime::instance().drawn().scheme;
    EXPECT_EQ(file->borderColor(), scheme.outline);
    EXPECT_EQ(audio->borderColor(), scheme.outline);
    EXPECT_FALSE(file->deleteButton().get_visible());

    click(*file, 20, 20);
    ASSERT_TRUE(editor.selection());
    EXPECT_EQ(editor.selection()->base.nodeId, "file");
    EXPECT_EQ(editor.selection()->extent.nodeId, "file");
    EXPECT_TRUE(window.view.has_focus()) << "the click gives the editor the focus";
    EXPECT_EQ(file->borderColor(), scheme.primary);
    EXPECT_EQ(audio->borderColor(), scheme.outline);
    EXPECT_TRUE(file->deleteButton().get_visible());
    EXPECT_FALSE(audio->deleteButton().get_visible());
    design::gallery::saveArtifact(windowShot(window.window), "file-card-selected");

    // Focus elsewhere: the border stays, the button goes.
    window.other.grab_focus();
    EXPECT_EQ(file->borderColor(), scheme.primary);
    EXPECT_FALSE(file->deleteButton().get_visible());
    window.view.grab_focus();
    EXPECT_TRUE(file->deleteButton().get_visible());

    click(*audio, 20, 20);
    EXPECT_EQ(audio->borderColor(), kVoiceNoteColour);
    EXPECT_EQ(file->borderColor(), scheme.outline);
    EXPECT_TRUE(audio->deleteButton().get_visible());
    EXPECT_FALSE(file->deleteButton().get_visible());
    design::gallery::saveArtifact(windowShot(window.window), "audio-card-selected");

    // Declined: nothing goes. Confirmed: the block goes in one step.
    audio->deleteButton().clicked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, "Delete voice note?");
    EXPECT_EQ(asked[0].second, "This removes the voice note attachment from the thought.");
    EXPECT_TRUE(editor.document().byId("audio"));
    confirm = true;
    audio->deleteButton().clicked();
    EXPECT_FALSE(editor.document().byId("audio"));

    ASSERT_TRUE(pumpUntil([&] {
        file = findOfType<FileBlockWidget>(window.view);
        return file && file->get_mapped();
    }));
    click(*file, 20, 20);
    ASSERT_TRUE(file->deleteButton().get_visible());
    file->deleteButton().clicked();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[2].first, "Delete attachment?");
    EXPECT_EQ(asked[2].second, "This removes the file attachment from the thought.");
    EXPECT_FALSE(editor.document().byId("file"));
    EXPECT_EQ(editor.document().size(), 2u);
}

TEST_F(MediaSelectionTest, ClickOnAPictureSelectsItAndBringsOutItsBarAndAccent) {
    const auto id = addAsset(picture(640, 360, "png", 0x3c8d5aff), "field.png", "image");
    Editor editor(Document({thought_editor::makeParagraph({}, "paragraph", "p"),
                            makeImageNode(id, 360, "img"),
                            thought_editor::makeParagraph({}, "paragraph", "q")}));
    auto media = embeds(editor);
    EditorWindow window(editor, *media);
    ImageBlockWidget* image = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        image = findOfType<ImageBlockWidget>(window.view);
        return image && image->get_mapped() && image->view().viewState() == ImageViewState::shown;
    }));
    EXPECT_FALSE(image->active());
    EXPECT_FALSE(image->actionBar().get_visible());
    EXPECT_FALSE(image->grip().get_visible());

    click(*image, 30, 30);
    EXPECT_EQ(editor.selection()->base.nodeId, "img");
    EXPECT_TRUE(image->active());
    EXPECT_TRUE(image->actionBar().get_visible());
    EXPECT_TRUE(image->grip().get_visible()) << "the grip shows for an active block too";
    const design::ColorScheme& scheme = design::ThemeRuntime::instance().drawn().scheme;
    EXPECT_EQ(image->border().color(), scheme.primary);
    EXPECT_TRUE(pumpUntil([&] { return image->border().shownColor() == scheme.primary; }))
        << "eased in over 140 ms";
    design::gallery::saveArtifact(windowShot(window.window), "image-selected");

    // The editor loses the focus: the block is no longer active.
    window.other.grab_focus();
    EXPECT_FALSE(image->active());
    EXPECT_FALSE(image->actionBar().get_visible());
    EXPECT_FALSE(image->border().color());
    window.view.grab_focus();
    EXPECT_TRUE(image->active());
    // The caret elsewhere: not selected any more.
    auto caret = std::make_shared<thought_editor::ChangeSelectionRequest>();
    caret->selection = thought_editor::DocumentSelection::collapsed({"q", 0});
    editor.execute(caret);
    EXPECT_FALSE(image->active());
    EXPECT_FALSE(image->actionBar().get_visible());
}

TEST_F(MediaSelectionTest, ClickOnARowCellSelectsTheRowAndMarksThatCell) {
    const auto left = addAsset(picture(400, 300, "png", 0x44aa66ff), "l.png", "image");
    const auto right = addAsset(picture(400, 300, "png", 0xaa4466ff), "r.png", "image");
    Editor editor(Document({thought_editor::makeParagraph({}, "paragraph", "p"),
                            makeImageRowNode({{left, {}}, {right, {}}}, 50, {}, "row")}));
    auto media = embeds(editor);
    EditorWindow window(editor, *media);
    ImageRowWidget* row = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        row = findOfType<ImageRowWidget>(window.view);
        return row && row->get_mapped();
    }));
    EXPECT_FALSE(row->actionBar().get_visible());
    // The second cell's own window receives the click.
    std::vector<Gtk::Widget*> cells;
    collectCells(*row, cells);
    ASSERT_EQ(cells.size(), 2u);
    click(*cells[1], 10, 10);
    EXPECT_EQ(editor.selection()->base.nodeId, "row");
    EXPECT_EQ(row->selectedCell(), 1u);
    EXPECT_TRUE(row->actionBar().get_visible());
    const design::Argb accent = design::ThemeRuntime::instance().drawn().scheme.primary;
    EXPECT_EQ(row->cellBorders()[1]->color(), accent);
    EXPECT_FALSE(row->cellBorders()[0]->color());
    design::gallery::saveArtifact(windowShot(window.window), "image-row-selected");
    window.other.grab_focus();
    EXPECT_FALSE(row->actionBar().get_visible());
    EXPECT_FALSE(row->cellBorders()[1]->color());
}

TEST_F(MediaSelectionTest, LongPressOnACardDragsItsBlock) {
    const auto pdf = addAsset(std::vector<std::uint8_t>(2048, 'x'), "plan.pdf", "file");
    Editor editor(betweenTwoLines({makeFileNode(mediaUriForAsset(pdf), "plan.pdf", "file")}));
    auto clock = std::make_shared<ManualTimerSource>();
    timers_ = clock;
    auto media = embeds(editor);
    EditorWindow window(editor, *media);
    thought_editor::view::BlockDragController drag(window.view, nullptr);
    int starts = 0;
    media->context().startBlockDrag = [&](const std::string& id, double x, double y) {
        ++starts;
        return drag.startBlockAt(id, x, y);
    };
    FileBlockWidget* file = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        file = findOfType<FileBlockWidget>(window.view);
        return file && file->get_mapped();
    }));
    // A short press is a click, no drag.
    click(*file, 20, 20);
    clock->advance(std::chrono::milliseconds(600));
    EXPECT_EQ(starts, 0);

    sendButton(*file, GDK_BUTTON_PRESS, 20, 20);
    clock->advance(std::chrono::milliseconds(499));
    EXPECT_FALSE(drag.dragging()) << "not before 500 ms";
    clock->advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(pumpUntil([&] { return drag.dragging(); }, std::chrono::seconds(2)));
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(editor.selection()->base.nodeId, "file") << "the block is selected as it goes";
    EXPECT_FALSE(drag.startBlockAt("file", 0, 0)) << "one drag at a time";

    // Down past the last paragraph, through the card's window that holds the pointer.
    int top = 0;
    for (const auto& rect : window.view.blockRects()) {
        if (rect.nodeId == "q") {
            top = rect.rect.y + rect.rect.height;
        }
    }
    int cx = 0;
    int cy = 0;
    window.view.translate_coordinates(*file, 20, top + 10, cx, cy);
    sendMotion(*file, 20, cy);
    EXPECT_TRUE(drag.dropIndex()) << "a line shows where it lands";
    sendRelease(*file, 20, cy);
    EXPECT_FALSE(drag.dragging());
    // Moved, not copied: once, after the last paragraph (a paragraph may follow it to type in).
    std::vector<std::string> order;
    for (const auto& block : editor.document().blocks()) {
        order.push_back(block->id);
    }
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(std::count(order.begin(), order.end(), "file"), 1);
    EXPECT_EQ(order[0], "p");
    EXPECT_EQ(order[1], "q");
    EXPECT_EQ(order[2], "file");
    EXPECT_FALSE(editor.document().byId("file")->isDeletable()) << "still guarded after the move";
}

// The note's editor is replaced when a new document arrives: selection and commands follow the
// new one, and the old one may go first without the embeds touching it again.
TEST_F(MediaSelectionTest, EmbedsFollowTheEditorThatReplacedTheirFirst) {
    const auto pdf = addAsset(std::vector<std::uint8_t>(64, 'x'), "a.pdf", "file");
    const auto document = [&] {
        return Document({thought_editor::makeParagraph({}, "paragraph", "p"),
                         makeFileNode(mediaUriForAsset(pdf), "a.pdf", "file")});
    };
    auto first = std::make_unique<Editor>(document());
    auto media = embeds(*first);
    Editor second(document());
    media->setEditor(&second);
    first.reset();
    int changes = 0;
    media->signalSelectionChanged().connect([&] { ++changes; });
    media->selectNode("file");
    EXPECT_TRUE(second.selection().has_value());
    EXPECT_TRUE(media->isNodeSelected("file"));
    EXPECT_GT(changes, 0);
    media.reset();  // leaves the second editor's listeners without touching the first
}

// A key pressed in the editor, as the window system would deliver it.
void pressKey(Gtk::Widget& widget, guint keyval) {
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(widget.get_window()->gobj()));
    event->key.keyval = keyval;
    event->key.time = GDK_CURRENT_TIME;
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(
                                    gdk_window_get_display(event->key.window))));
    gtk_widget_event(GTK_WIDGET(widget.gobj()), event);
    gdk_event_free(event);
}

// A pixel of an image surface, straight from its premultiplied ARGB words.
struct Pixel {
    int r, g, b, a;
};
Pixel pixelAt(const Cairo::RefPtr<Cairo::ImageSurface>& image, int x, int y) {
    image->flush();
    const auto word = *reinterpret_cast<const std::uint32_t*>(image->get_data() +
                                                              y * image->get_stride() + x * 4);
    return {static_cast<int>((word >> 16) & 0xFF), static_cast<int>((word >> 8) & 0xFF),
            static_cast<int>(word & 0xFF), static_cast<int>(word >> 24)};
}

// While the editor's block drag carries a voice note or file card, the card stays behind at
// 45 % (the voice note without its delete button) and the pointer carries the card drawn 320 px
// wide at 94 %; dropped, cancelled with Escape or let go where it was, the card is whole again.
TEST_F(MediaSelectionTest, DraggedCardsStayBehindFadedWhileThePointerCarriesTheirImage) {
    const auto pdf = addAsset(std::vector<std::uint8_t>(2048, 'x'), "plan.pdf", "file");
    const auto wav = addAsset(wavOneSecond(), "memo.wav", "audio");
    Editor editor(betweenTwoLines({makeFileNode(mediaUriForAsset(pdf), "plan.pdf", "file"),
                                   makeAudioNode(mediaUriForAsset(wav), "audio")}));
    auto media = embeds(editor);
    EditorWindow window(editor, *media);
    // Wired as the app wires the page's drag to the embeds.
    thought_editor::view::BlockDragController drag(window.view, nullptr);
    media->context().startBlockDrag = [&](const std::string& id, double x, double y) {
        return drag.startBlockAt(id, x, y);
    };
    drag.setDraggedBlockHandler([&](const std::string* id) {
        media->setDraggedBlock(id != nullptr ? std::optional(*id) : std::nullopt);
    });
    drag.setPreviewImageProvider([&](const std::string& id) { return media->blockDragImage(id); });
    const auto card = [&](const std::string& id) -> Gtk::Widget* {
        Gtk::Widget* found = nullptr;
        pumpUntil([&] {
            if (id == "audio") {
                found = findOfType<AudioBlockWidget>(window.view);
            } else {
                found = findOfType<FileBlockWidget>(window.view);
            }
            return found && found->get_mapped();
        });
        return found;
    };
    const auto deleteButton = [](Gtk::Widget& widget) -> Gtk::Button& {
        if (auto* audio = dynamic_cast<AudioBlockWidget*>(&widget)) {
            return audio->deleteButton();
        }
        return dynamic_cast<FileBlockWidget&>(widget).deleteButton();
    };

    enum class End { escape, drop, inPlace };
    const struct {
        std::string id;
        End end;
    } cases[] = {{"audio", End::escape}, {"file", End::drop}, {"audio", End::inPlace}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Gtk::Widget* held = card(c.id);
        ASSERT_NE(held, nullptr);
        ASSERT_TRUE(pumpUntil([&] {
            return held->get_allocated_height() > 50 && held->get_allocated_width() > 100;
        }));
        sendButton(*held, GDK_BUTTON_PRESS, 20, 20);
        ASSERT_TRUE(pumpUntil([&] { return drag.dragging(); }, std::chrono::seconds(2)));
        EXPECT_EQ(media->draggedBlock(), c.id);
        EXPECT_NEAR(held->get_opacity(), kDraggedCardOpacity, 0.005);  // kept in 1/255 steps
        if (c.id == "audio") {
            EXPECT_FALSE(deleteButton(*held).get_visible()) << "selected, yet no delete button";
        }
        const auto image = drag.previewImage();
        ASSERT_TRUE(image) << "the card, not the text, rides with the pointer";
        const int scale = held->get_scale_factor();
        EXPECT_EQ(image->get_width(), kCardDragImageWidth * scale);
        const double cardHeight = held->get_allocated_height() * scale * kCardDragImageWidth /
                                  static_cast<double>(held->get_allocated_width());
        if (c.id == "audio") {
            EXPECT_NEAR(image->get_height(), cardHeight, 2 * scale) << "the whole card";
            const Pixel edge = pixelAt(image, 0, image->get_height() / 2);
            EXPECT_GT(edge.r, edge.g + 40) << "outlined in the voice-note colour";
        } else {
            EXPECT_LT(image->get_height(), cardHeight / 2) << "the header without the preview";
        }
        const Pixel middle = pixelAt(image, image->get_width() / 2, image->get_height() / 2);
        EXPECT_NEAR(middle.a, 0.94 * 255, 2);
        design::gallery::saveArtifact(
            Gdk::Pixbuf::create(image, 0, 0, image->get_width(), image->get_height()),
            "dragged-" + c.id + "-image");

        int cx = 20;
        int cy = 20;
        if (c.end == End::drop) {
            // Below the last paragraph, through the card's window that holds the pointer.
            for (const auto& rect : window.view.blockRects()) {
                if (rect.nodeId == "q") {
                    window.view.translate_coordinates(*held, 20,
                                                      rect.rect.y + rect.rect.height + 10, cx, cy);
                }
            }
            sendMotion(*held, cx, cy);
            EXPECT_TRUE(drag.dropIndex());
        }
        if (c.end == End::escape) {
            pressKey(window.view, GDK_KEY_Escape);
        } else {
            sendRelease(*held, cx, cy);
        }
        EXPECT_FALSE(drag.dragging());
        EXPECT_FALSE(drag.previewImage());
        EXPECT_FALSE(media->draggedBlock());
        held = card(c.id);  // a moved block has a card of its own
        ASSERT_NE(held, nullptr);
        EXPECT_DOUBLE_EQ(held->get_opacity(), 1);
        if (c.id == "audio") {
            EXPECT_TRUE(deleteButton(*held).get_visible()) << "still selected in a focused editor";
        }
    }
    EXPECT_EQ(editor.document().at(editor.document().size() - 1)->id, "file") << "dropped last";
}

// The picture a drag carries is as wide as its block but at most 260 px, keeps its proportions
// and has rounded corners.
TEST_F(MediaSelectionTest, APicturesDragIconIsAtMost260PixelsWide) {
    const auto id = addAsset(picture(640, 360, "png", 0x3c8d5aff), "field.png", "image");
    Editor editor(Document({makeImageNode(id, 360, "wide"), makeImageNode(id, 200, "narrow"),
                            thought_editor::makeParagraph({}, "paragraph", "q")}));
    auto media = embeds(editor);
    EditorWindow window(editor, *media);
    std::vector<ImageBlockWidget*> images;
    ASSERT_TRUE(pumpUntil([&] {
        images.clear();
        std::vector<Gtk::Widget*> views;
        collectCells(window.view, views);  // the picture views' parents
        for (Gtk::Widget* parent : views) {
            for (Gtk::Widget* at = parent; at != nullptr; at = at->get_parent()) {
                auto* image = dynamic_cast<ImageBlockWidget*>(at);
                if (image && image->view().viewState() == ImageViewState::shown) {
                    images.push_back(image);
                }
            }
        }
        return images.size() == 2;
    }));
    for (ImageBlockWidget* image : images) {
        const int blockWidth = image->displayWidth();
        SCOPED_TRACE(blockWidth);
        const auto icon = image->dragIcon();
        ASSERT_TRUE(icon);
        const int scale = image->get_scale_factor();
        const int width = std::min(blockWidth, ImageBlockWidget::kDragIconMaxWidth);
        EXPECT_EQ(icon->get_width(), width * scale);
        EXPECT_NEAR(icon->get_height(), width * 360.0 / 640 * scale, scale);
        EXPECT_EQ(pixelAt(icon, 0, 0).a, 0) << "a rounded corner";
        EXPECT_NEAR(pixelAt(icon, icon->get_width() / 2, icon->get_height() / 2).a, 0.92 * 255, 2);
    }
}

// Dragging one picture onto another with the real pointer: the picture is picked up only once the
// button has been held still for a moment, and dropped on a second picture the two become a row.

class PictureDragTest : public MediaSelectionTest {
  protected:
    void SetUp() override {
        MediaSelectionTest::SetUp();
        if (!IsSkipped() && !gtk_test::hasXTest()) {
            GTEST_SKIP() << "the display has no XTEST";
        }
    }
    void TearDown() override {
        if (gtk_test::hasXTest()) {
            gtk_test::button(false);  // a failed check leaves no button held for the next test
        }
        MediaSelectionTest::TearDown();
    }
};

// The pointer travels from (fx, fy) of `from` to (x, y) of `to` in steps, as a hand would.
void travelTo(Gtk::Widget& from, int fx, int fy, Gtk::Widget& to, int x, int y) {
    int tx = 0;
    int ty = 0;
    to.translate_coordinates(from, x, y, tx, ty);
    for (int step = 1; step <= 6; ++step) {
        gtk_test::pointerTo(from.gobj(), fx + (tx - fx) * step / 6, fy + (ty - fy) * step / 6);
    }
    gtk_test::pointerTo(to.gobj(), x + 3, y);
}

// The manual clock, counting the long presses armed on it: a test waits for the press to be seen
// before it moves the clock.
class CountingClock final : public TimerSource {
  public:
    std::unique_ptr<TimerHandle> oneShot(std::chrono::milliseconds delay, Callback fn) override {
        ++armed;
        return clock.oneShot(delay, std::move(fn));
    }
    std::unique_ptr<TimerHandle> periodic(std::chrono::milliseconds interval,
                                          Callback fn) override {
        return clock.periodic(interval, std::move(fn));
    }
    std::chrono::milliseconds now() const override { return clock.now(); }
    ManualTimerSource clock;
    int armed = 0;
};

TEST_F(PictureDragTest, APictureHeldStillIsCarriedOntoAnotherAndTheyBecomeARow) {
    auto clock = std::make_shared<CountingClock>();
    timers_ = clock;
    const auto green = addAsset(picture(480, 320, "png", 0x3c8d5aff), "green.png", "image");
    const auto red = addAsset(picture(480, 320, "png", 0xaa3355ff), "red.png", "image");
    Editor editor(Document({thought_editor::makeParagraph({}, "paragraph", "p"),
                            makeImageNode(green, 240, "green"), makeImageNode(red, 240, "red"),
                            thought_editor::makeParagraph({}, "paragraph", "q")}));
    auto media = embeds(editor);
    EditorWindow window(editor, *media);
    ImageBlockWidget* source = nullptr;
    ImageBlockWidget* target = nullptr;
    // The pictures as shown now (a committed edit may give a block a new widget).
    const auto findImages = [&] {
        return pumpUntil([&] {
            source = target = nullptr;
            std::vector<Gtk::Widget*> views;
            collectCells(window.view, views);
            for (Gtk::Widget* at : views) {
                for (; at != nullptr; at = at->get_parent()) {
                    if (auto* image = dynamic_cast<ImageBlockWidget*>(at)) {
                        (image->block()->id == "green" ? source : target) = image;
                        break;
                    }
                }
            }
            return source && target && source->get_mapped() && target->get_mapped() &&
                   source->view().viewState() == ImageViewState::shown &&
                   target->view().viewState() == ImageViewState::shown;
        });
    };
    ASSERT_TRUE(findImages());
    const auto kinds = [&] {
        std::vector<BlockKind> out;
        for (const auto& block : editor.document().blocks()) {
            out.push_back(block->kind);
        }
        return out;
    };
    const auto before = kinds();

    // Moving at once is no drag: nothing is carried, nothing lands on the second picture.
    gtk_test::pointerTo(GTK_WIDGET(source->gobj()), 40, 40);
    gtk_test::button(true);
    travelTo(*source, 40, 40, *target, 60, 60);
    ASSERT_TRUE(pumpUntil([&] { return clock->armed == 1 && clock->clock.activeCount() == 0; }))
        << "the press was seen, and the move let it go";
    clock->clock.advance(std::chrono::milliseconds(700));
    pumpUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_DOUBLE_EQ(source->view().get_opacity(), 1);
    EXPECT_FALSE(target->border().color());
    gtk_test::button(false);
    pumpUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(kinds(), before);
    EXPECT_EQ(editor.selection()->base.nodeId, "green") << "the press still selected it";
    // The grip under a held press resizes and is no drag, however long it is held first.
    auto& grip = const_cast<Gtk::EventBox&>(source->grip());
    ASSERT_TRUE(grip.get_visible());
    int gx = 0;
    int gy = 0;  // in the window: the grip follows the picture's edge as it widens
    grip.translate_coordinates(window.window, grip.get_allocated_width() / 2,
                               grip.get_allocated_height() / 2, gx, gy);
    gtk_test::pointerTo(GTK_WIDGET(window.window.gobj()), gx, gy);
    gtk_test::button(true);
    pumpUntil([] { return false; }, std::chrono::milliseconds(300));
    clock->clock.advance(std::chrono::milliseconds(700));
    pumpUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_DOUBLE_EQ(source->view().get_opacity(), 1);
    for (int step = 1; step <= 4; ++step) {
        gtk_test::pointerTo(GTK_WIDGET(window.window.gobj()), gx + 10 * step, gy);
    }
    gtk_test::button(false);
    EXPECT_EQ(imageDisplayWidth(*editor.document().byId("green")), 280);
    EXPECT_EQ(kinds(), before);
    ASSERT_TRUE(findImages());

    // A double click whose second press is held on opens the picture and carries nothing.
    const auto previewOpen = [] {
        for (Gtk::Window* shown : Gtk::Window::list_toplevels()) {
            if (shown->get_visible() && findOfType<ImagePreviewCard>(*shown) != nullptr) {
                return true;
            }
        }
        return false;
    };
    gtk_test::pointerTo(GTK_WIDGET(source->gobj()), 40, 40);
    gtk_test::button(true);
    gtk_test::button(false);
    gtk_test::button(true);
    pumpUntil([] { return false; }, std::chrono::milliseconds(300));
    clock->clock.advance(std::chrono::milliseconds(700));
    pumpUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_DOUBLE_EQ(source->view().get_opacity(), 1);
    gtk_test::button(false);
    ASSERT_TRUE(pumpUntil(previewOpen));
    for (Gtk::Window* shown : Gtk::Window::list_toplevels()) {
        if (auto* dialog = dynamic_cast<Gtk::Dialog*>(shown)) {
            dialog->response(Gtk::RESPONSE_CLOSE);
        }
    }
    ASSERT_TRUE(pumpUntil([&] { return !previewOpen(); }));
    EXPECT_EQ(kinds(), before);

    // Held still past 500 ms: picked up, the body left behind at 45 %. A fresh press, away from
    // the last clicks: at their spot, within the double-click time, it would count as another.
    gtk_test::pointerTo(GTK_WIDGET(source->gobj()), 52, 52);
    const int armedBefore = clock->armed;
    gtk_test::button(true);
    ASSERT_TRUE(pumpUntil([&] { return clock->armed > armedBefore; })) << "the press was seen";
    clock->clock.advance(std::chrono::milliseconds(499));
    pumpUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_DOUBLE_EQ(source->view().get_opacity(), 1) << "not before 500 ms";
    clock->clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(
        pumpUntil([&] { return source->view().get_opacity() < 0.5; }, std::chrono::seconds(2)));
    EXPECT_NEAR(source->view().get_opacity(), kDraggedCardOpacity, 0.005);
    EXPECT_FALSE(source->border().color() ==
                 design::ThemeRuntime::instance().drawn().scheme.tertiaryOrSecondary())
        << "no drop border over itself";

    // Over the second picture: its drop border; let go: one row, the target's picture first.
    travelTo(*source, 40, 40, *target, 60, 60);
    EXPECT_EQ(target->border().color(),
              design::ThemeRuntime::instance().drawn().scheme.tertiaryOrSecondary());
    EXPECT_NEAR(source->view().get_opacity(), kDraggedCardOpacity, 0.005);
    gtk_test::button(false);
    BlockPtr row;
    ASSERT_TRUE(pumpUntil([&] {
        for (const auto& block : editor.document().blocks()) {
            if (block->kind == BlockKind::ImageRow) {
                row = block;
            }
        }
        return row != nullptr;
    }));
    ASSERT_EQ(row->imageRowItems.size(), 2u);
    EXPECT_EQ(row->imageRowItems[0].assetId, red);
    EXPECT_EQ(row->imageRowItems[1].assetId, green);
    EXPECT_EQ(kinds(), (std::vector<BlockKind>{BlockKind::Paragraph, BlockKind::ImageRow,
                                               BlockKind::Paragraph}));
}

// A text file's preview arrives after the card was laid out in the editor: the card grows around
// the text, and the next line moves down below it rather than being drawn over.
TEST_F(MediaSelectionTest, ATextPreviewThatArrivesLaterGrowsItsCardInTheEditor) {
    const std::string body = "Shopping list\nmilk\neggs\n";
    const auto txt = addAsset({body.begin(), body.end()}, "list.txt", "file");
    Editor editor(betweenTwoLines({makeFileNode(mediaUriForAsset(txt), "list.txt", "file")}));
    auto media = embeds(editor);
    EditorWindow window(editor, *media);
    FileBlockWidget* file = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        file = findOfType<FileBlockWidget>(window.view);
        return file && file->get_mapped() &&
               file->inlinePreview().state() == InlinePreviewState::text;
    }));
    auto& preview = const_cast<AttachmentInlinePreview&>(file->inlinePreview());
    const auto previewBottom = [&] {
        int x = 0;
        int y = 0;
        preview.translate_coordinates(*file, 0, preview.get_allocated_height(), x, y);
        return y;
    };
    // Taller than the header alone, with the whole text inside the outline.
    ASSERT_TRUE(pumpUntil([&] {
        return preview.get_allocated_height() > 60 &&
               previewBottom() <= file->get_allocated_height();
    })) << "preview ends at "
        << previewBottom() << ", card at " << file->get_allocated_height();
    int cardX = 0;
    int cardBottom = 0;
    file->translate_coordinates(window.view, 0, file->get_allocated_height(), cardX, cardBottom);
    for (const auto& rect : window.view.blockRects()) {
        if (rect.nodeId == "q") {
            EXPECT_GE(rect.rect.y, cardBottom) << "the next line starts below the card";
        }
    }
    design::gallery::saveArtifact(windowShot(window.window), "file-card-text-in-editor");

    // The real pointer: a click on the card, header or preview, selects its block.
    const auto selectedNode = [&] {
        return editor.selection() ? editor.selection()->base.nodeId : std::string();
    };
    for (const int y : {20, previewBottom() - 20}) {
        // First the caret into the last line, then the card.
        for (const auto& rect : window.view.blockRects()) {
            if (rect.nodeId == "q") {
                gtk_test::pointerTo(GTK_WIDGET(window.view.gobj()), rect.rect.x + 4,
                                    rect.rect.y + rect.rect.height / 2);
            }
        }
        gtk_test::button(true);
        gtk_test::button(false);
        ASSERT_TRUE(pumpUntil([&] { return selectedNode() == "q"; }));
        gtk_test::pointerTo(GTK_WIDGET(file->gobj()), 40, y);
        gtk_test::button(true);
        gtk_test::button(false);
        EXPECT_TRUE(pumpUntil([&] { return selectedNode() == "file"; })) << "at y " << y;
    }
}

// The attachment preview opened by a real double click, and its "Open Externally" clicked:
// the file goes to the desktop; once the file has left this device, the click says so instead.
class AttachmentOpenUi : public PictureDragTest {};

Gtk::Button* shownButtonLabelled(const std::string& label) {
    const std::function<Gtk::Button*(Gtk::Widget&)> find = [&](Gtk::Widget& at) -> Gtk::Button* {
        if (auto* button = dynamic_cast<Gtk::Button*>(&at);
            button != nullptr && button->get_label() == label && button->get_mapped()) {
            return button;
        }
        if (auto* container = dynamic_cast<Gtk::Container*>(&at)) {
            for (Gtk::Widget* child : container->get_children()) {
                if (Gtk::Button* found = find(*child)) {
                    return found;
                }
            }
        }
        return nullptr;
    };
    for (Gtk::Window* shown : Gtk::Window::list_toplevels()) {
        if (shown->get_visible()) {
            if (Gtk::Button* found = find(*shown)) {
                return found;
            }
        }
    }
    return nullptr;
}

TEST_F(AttachmentOpenUi, OpenExternallyHandsTheFileOverOrSaysItIsNotHere) {
    const auto id = addAsset({'P', 'K', 5, 6, 0, 0, 0, 0}, "photos.zip", "file");
    Editor editor(Document({thought_editor::makeParagraph({}, "paragraph", "p"),
                            makeFileNode(mediaUriForAsset(id), "photos.zip", "file"),
                            thought_editor::makeParagraph({}, "paragraph", "q")}));
    auto media = embeds(editor);
    EditorWindow window(editor, *media);
    FileBlockWidget* card = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        card = findOfType<FileBlockWidget>(window.view);
        return card && card->get_mapped() && card->subtitle().get_text() != "Preparing attachment…";
    }));
    gtk_test::pointerTo(GTK_WIDGET(card->gobj()), 30, 20);
    gtk_test::button(true);
    gtk_test::button(false);
    gtk_test::button(true);
    gtk_test::button(false);
    Gtk::Button* open = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (open = shownButtonLabelled("Open Externally")); }))
        << "a double click opens the preview";
    gtk_test::clickCentre(GTK_WIDGET(open->gobj()));
    ASSERT_TRUE(pumpUntil([&] { return opened_.size() == 1; }));
    EXPECT_TRUE(opened_[0].ends_with(id + ".zip"));
    EXPECT_TRUE(toasts_.empty());

    std::filesystem::remove(opened_[0]);
    gtk_test::clickCentre(GTK_WIDGET(open->gobj()));
    ASSERT_TRUE(pumpUntil([&] { return !toasts_.empty(); }));
    EXPECT_EQ(toasts_, std::vector<std::string>{"This attachment is not available locally."});
    EXPECT_EQ(opened_.size(), 1u);
    for (Gtk::Window* shown : Gtk::Window::list_toplevels()) {
        if (auto* dialog = dynamic_cast<Gtk::Dialog*>(shown)) {
            dialog->response(Gtk::RESPONSE_CLOSE);
        }
    }
    pumpUntil([] { return shownButtonLabelled("Open Externally") == nullptr; });
}

}  // namespace
}  // namespace kestrova::media
