// A picture's controls as the user meets them: the action bar and its actions, the double tap
// that opens the full-window preview with zoom, pan and drag to close, a row cell's actions, and
// the audio preview screen playing a recording.
#include <gdkmm/pixbuf.h>
#include <gtkmm/button.h>
#include <gtkmm/settings.h>

#include "design/widgets/theme_runtime.h"
#include "features/thought_editor/media/image_controls.h"
#include "features/thought_editor/media/ui/audio_preview.h"
#include "features/thought_editor/media/ui/image_preview_card.h"
#include "media_widgets_support.h"

namespace kestrova::media {
namespace {

// Its own suite: the fixture class of each test file is a type of its own.
class MediaWidgetsControlsTest : public MediaWidgetsTest {};

// Looks through the visible top-level windows and returns the first card found, or null. The tests
// use it both to wait for a preview to open and to see that it has closed; a window that is merely
// hidden doesn't count as open.
ImagePreviewCard* openPreviewCard() {
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        if (window->get_visible()) {
            if (auto* card = findOfType<ImagePreviewCard>(*window)) {
                return card;
            }
        }
    }
    return nullptr;
}

// The pixels of a shown window as they are on the display (the widgets stay where they are,
// so the bar the pointer brought up stays up).
Glib::RefPtr<Gdk::Pixbuf> snapshot(Gtk::Widget& widget) {
    // The whole top-level window is captured, whichever widget inside it is passed.
    Gtk::Widget& top = *widget.get_toplevel();
    top.queue_draw();
    // The condition is never true, so this runs the main loop for the full 150 ms and gives the
    // requested redraw time to reach the display.
    pumpUntil([] { return false; }, std::chrono::milliseconds(150));
    return Gdk::Pixbuf::create(top.get_window(), 0, 0, top.get_allocated_width(),
                               top.get_allocated_height());
}

// Buttons are identified by widget name, and click() below looks them up by the same names.
std::vector<std::string> barLabels(ImageActionBar& bar) {
    std::vector<std::string> out;
    for (Gtk::Button* button : bar.buttons()) {
        out.push_back(button->get_name());
    }
    return out;
}

void click(ImageActionBar& bar, const std::string& label) {
    for (Gtk::Button* button : bar.buttons()) {
        if (button->get_name() == label) {
            button->clicked();
            // Leaves at once, because the action just run may have changed the bar's buttons.
            return;
        }
    }
    // Records a failure without stopping the test, so the checks that follow still run.
    ADD_FAILURE() << "no " << label;
}

TEST_F(MediaWidgetsControlsTest, ActionBarOffersThePicturesActions) {
    const auto id = addAsset(picture(800, 600, "jpeg", 0x3a7bd5ff), "sea.jpg", "image");
    Editor editor(Document(
        {thought_editor::makeParagraph({}, "paragraph", "p"), makeImageNode(id, 360, "img")}));
    // Declared before the window, so it is destroyed after it and the widgets never outlive the
    // media object they refer to.
    auto media = embeds(editor);
    std::optional<std::string> answer = "ftp://files.test/sea.jpg";
    // The reply is captured by reference, so the test can change what the user "types" between two
    // clicks.
    media->context().askImageSource = [&](Gtk::Widget&, const std::string&) { return answer; };
    Gtk::Window window;
    auto* image = Gtk::manage(new ImageBlockWidget(*media, editor.document().byId("img")));
    window.add(*image);
    window.show_all();
    // The picture loads while the main loop runs; the checks below need it shown, so the test
    // stops here if that fails.
    ASSERT_TRUE(pumpUntil([&] { return image->view().viewState() == ImageViewState::shown; }));
    EXPECT_FALSE(image->actionBar().get_visible()) << "hidden until the block is selected";
    EXPECT_FALSE(image->grip().get_visible());
    // Sends a made-up enter or leave event straight to the widget, so the test doesn't depend on
    // where the real pointer is.
    const auto crossing = [&](GdkEventType type) {
        GdkEvent* event = gdk_event_new(type);
        // gdk_event_free releases the event's window, so the event must own a reference. Without
        // g_object_ref each call would drop one that belongs to the widget.
        event->crossing.window = GDK_WINDOW(g_object_ref(image->get_window()->gobj()));
        event->crossing.detail = GDK_NOTIFY_NONLINEAR;
        gtk_widget_event(GTK_WIDGET(image->gobj()), event);
        gdk_event_free(event);
    };
    // The border's color is optional, and empty means that no accent is drawn.
    EXPECT_FALSE(image->border().color());
    crossing(GDK_ENTER_NOTIFY);
    EXPECT_TRUE(image->grip().get_visible()) << "the pointer came";
    EXPECT_FALSE(image->actionBar().get_visible()) << "the bar and the accent wait for a selection";
    EXPECT_FALSE(image->border().color());
    const design::ColorScheme& scheme = design::ThemeRuntime::instance().drawn().scheme;
    // The drop mark is separate from the selection: it colors the border although the block is not
    // selected, and uses another color of the scheme than the row's selection accent does.
    image->setDropHighlighted(true);
    EXPECT_EQ(image->border().color(), scheme.tertiaryOrSecondary()) << "a picture hovers it";
    image->setDropHighlighted(false);
    EXPECT_FALSE(image->gripCapsule().shine()) << "no shine under reduced motion";
    crossing(GDK_LEAVE_NOTIFY);
    EXPECT_FALSE(image->actionBar().get_visible());
    EXPECT_FALSE(image->grip().get_visible());
    EXPECT_FALSE(image->border().color());
    {
        // With motion on, the grip shines once, 180 ms after the pointer came.
        auto settings = Gtk::Settings::get_default();
        // GTK settings are shared by the whole process, so the old value is kept here and put back
        // at the end of the block.
        const bool animations = settings->property_gtk_enable_animations();
        settings->property_gtk_enable_animations() = true;
        // A new arrival of the pointer starts the shine. It must come after the setting is
        // switched on, since the earlier arrival without motion produced none.
        crossing(GDK_ENTER_NOTIFY);
        EXPECT_FALSE(image->gripCapsule().shine());
        EXPECT_TRUE(pumpUntil([&] { return image->gripCapsule().shine().has_value(); },
                              std::chrono::seconds(2)));
        // Waits until the shine is well under way. If it is already over, value_or(1) ends the
        // wait instead of letting it run into the timeout.
        pumpUntil([&] { return image->gripCapsule().shine().value_or(1) > 0.45; },
                  std::chrono::seconds(2));
        design::gallery::saveArtifact(snapshot(*image), "image-grip-shine");
        {
            // In a dark theme the prism facet rides the band: 13 px across, so it shows beside
            // the bar further out than the bar's own glow reaches.
            design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
            auto& capsule = image->gripCapsule();
            const int w = capsule.get_allocated_width(), h = capsule.get_allocated_height();
            // A new ARGB surface is fully transparent, so a pixel with alpha above 0 was painted
            // by the capsule itself.
            auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
            gtk_widget_draw(GTK_WIDGET(capsule.gobj()), Cairo::Context::create(surface)->cobj());
            // Cairo requires a flush before the pixel memory is read directly.
            surface->flush();
            // Height of the band's leading edge on the surface: the bar is 40 px long and centred,
            // and the band's end is clamped to it. With h = 60 and an end at 25 the edge lies at
            // 10 + 25 = 35.
            const double front =
                (h - 40) / 2.0 + std::clamp(gripShine(*capsule.shine(), 40).bandEnd, 0.0, 40.0);
            int lit = 0;
            // Covers 13 rows around the edge, six to each side, clipped to the surface. For an
            // edge at 35 these are rows 29 to 41.
            for (int y = std::max(0, static_cast<int>(front) - 6);
                 y < std::min(h, static_cast<int>(front) + 7); ++y) {
                // The bounds leave a single column, 6 px right of the middle, and the loop body
                // also tests its mirror image on the left. With w = 20 these are columns 16 and 3.
                for (int x = w / 2 + 6; x < std::min(w, w / 2 + 7); ++x) {
                    // Each pixel takes four bytes, and offset 3 is the alpha on a little-endian
                    // machine.
                    lit += surface->get_data()[y * surface->get_stride() + x * 4 + 3] > 0 ? 1 : 0;
                    lit += surface->get_data()[y * surface->get_stride() + (w - 1 - x) * 4 + 3] > 0
                               ? 1
                               : 0;
                }
            }
            EXPECT_GT(lit, 0) << "no facet beside the bar";
            design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
        }
        image->gripCapsule().setActive(true);  // a press on the grip stops it at once
        EXPECT_FALSE(image->gripCapsule().shine());
        // The bar thickens from 5 to 6 px while the resize runs, easing over 120 ms.
        EXPECT_LT(image->gripCapsule().thickness(), 6);
        // The easing ends exactly on the target, so comparing with == is enough once the animation
        // has run.
        EXPECT_TRUE(pumpUntil([&] { return image->gripCapsule().thickness() == 6; },
                              std::chrono::seconds(1)));
        image->gripCapsule().setActive(false);
        EXPECT_TRUE(pumpUntil([&] { return image->gripCapsule().thickness() == 5; },
                              std::chrono::seconds(1)));
        crossing(GDK_LEAVE_NOTIFY);
        settings->property_gtk_enable_animations() = animations;
    }
    // Brings the bar up directly, in place of the selection it otherwise waits for.
    image->showActionBar();
    EXPECT_TRUE(image->actionBar().get_visible());
    EXPECT_FALSE(image->actionBar().compact());
    EXPECT_EQ(barLabels(image->actionBar()),
              (std::vector<std::string>{"Copy", "View", "Add source", "Delete"}));
    design::gallery::saveArtifact(snapshot(*image), "image-action-bar");

    // The ftp address is refused: the user gets a toast and the block stays without a source.
    click(image->actionBar(), "Add source");
    EXPECT_EQ(toasts_, std::vector<std::string>{"Enter a valid website URL"});
    EXPECT_FALSE(imageSourceUrl(*editor.document().byId("img")));
    answer = "photos.example.com/sea";
    click(image->actionBar(), "Add source");
    EXPECT_EQ(imageSourceUrl(*editor.document().byId("img")), "https://photos.example.com/sea");
    // The edit changed the document; the widget is handed the new block so that its button turns
    // from "Add source" to "Source".
    image->setBlock(editor.document().byId("img"));
    image->showActionBar();
    EXPECT_EQ(barLabels(image->actionBar())[2], "Source");

    click(image->actionBar(), "Copy");
    // Copying finishes later, in the main loop, so both the clipboard and the toast are waited
    // for. JPEG is offered because the asset was made as one.
    ASSERT_TRUE(
        pumpUntil([] { return Gtk::Clipboard::get()->wait_is_target_available("image/jpeg"); }));
    // The two toasts are the refused address and this copy; storing the valid source added none.
    ASSERT_TRUE(pumpUntil([&] { return toasts_.size() == 2; }));
    EXPECT_EQ(toasts_.back(), "Image copied");
}

TEST_F(MediaWidgetsControlsTest, PreviewZoomsPansAndClosesWhenPulledDown) {
    const auto id = addAsset(picture(1200, 800, "png", 0xd5673aff), "dune.png", "image");
    Editor editor(Document(
        {thought_editor::makeParagraph({}, "paragraph", "p"), makeImageNode(id, 360, "img")}));
    auto media = embeds(editor);
    Gtk::Window window;
    window.set_default_size(900, 700);
    auto* image = Gtk::manage(new ImageBlockWidget(*media, editor.document().byId("img")));
    window.add(*image);
    window.show_all();
    ASSERT_TRUE(pumpUntil([&] { return image->view().viewState() == ImageViewState::shown; }));
    image->openPreview();
    ImagePreviewCard* card = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (card = openPreviewCard()) != nullptr; }));
    // The window has to be laid out first, or the centre computed below would come from a card
    // without a real size.
    ASSERT_TRUE(pumpUntil([&] { return card->get_allocated_width() > 100; }));
    EXPECT_FALSE(card->broken());
    // The page fades and grows in over 180 ms.
    EXPECT_TRUE(pumpUntil([&] { return card->entrance() == 1; }, std::chrono::seconds(1)));

    const double cx = card->get_allocated_width() / 2.0;
    const double cy = card->get_allocated_height() / 2.0;
    // The zoom is anchored 100 px right of the centre. Doubling would carry that point to 200 px,
    // so the picture has to shift left, which makes panX negative.
    card->zoomBy(2, cx + 100, cy);
    EXPECT_EQ(card->zoom().scale(), 2);
    EXPECT_LT(card->zoom().panX(), 0) << "the point under the pointer stays put";
    // Scale 2 times 100 would be 200; the zoom stops at its upper bound of 5.
    card->zoomBy(100, cx, cy);
    EXPECT_EQ(card->zoom().scale(), 5);
    // Zoomed, a drag pans and never closes.
    card->dragBegin(cx, cy, 1000);
    // Moves 300 px down, further than the 200 px pull that closes the preview at the end of this
    // test, so only the zoom keeps it open.
    card->dragUpdate(cx + 40, cy + 300, 1010);
    card->dragEnd();
    EXPECT_EQ(card->dismissDrag().offset(), 0);
    EXPECT_NE(card->zoom().panY(), 0);
    design::gallery::saveArtifact(snapshot(*card), "image-preview-zoomed");

    // 5 times 0.01 would be 0.05; the lower bound is 1, and at that scale a drag pulls the card
    // instead of panning.
    card->zoomBy(0.01, cx, cy);
    EXPECT_EQ(card->zoom().scale(), 1);
    // A slow short pull springs back; a long one closes the preview.
    card->dragBegin(cx, cy, 2000);
    // 100 px in 500 ms is neither far enough nor fast enough to close the preview.
    card->dragUpdate(cx, cy + 100, 2500);
    EXPECT_EQ(card->shownOffset(), 100) << "the card follows the finger";
    card->dragEnd();
    // Two values are involved: the drag's own offset drops to 0 at once on release, while the
    // shown offset follows it in an animation.
    EXPECT_EQ(card->dismissDrag().offset(), 0);
    EXPECT_GT(card->shownOffset(), 0) << "it eases back over 120 ms";
    EXPECT_TRUE(pumpUntil([&] { return card->shownOffset() == 0; }, std::chrono::seconds(1)));
    EXPECT_NE(openPreviewCard(), nullptr);
    card->dragBegin(cx, cy, 3000);
    // Twice the distance of the earlier pull, and this time the release closes the preview.
    card->dragUpdate(cx, cy + 200, 3600);
    card->dragEnd();
    // Asks again for an open card and does not touch the old pointer, which may be dangling once
    // the preview has closed.
    EXPECT_TRUE(pumpUntil([] { return openPreviewCard() == nullptr; }));
}

TEST_F(MediaWidgetsControlsTest, RowCellsOfferTheirOwnActionsAndPreviewOnADoubleTap) {
    const auto left = addAsset(picture(400, 300, "png", 0x44aa66ff), "l.png", "image");
    const auto right = addAsset(picture(400, 300, "png", 0xaa4466ff), "r.png", "image");
    Editor editor(Document({thought_editor::makeParagraph({}, "paragraph", "p"),
                            makeImageRowNode({{left, {}}, {right, {}}}, 50, {}, "row")}));
    auto media = embeds(editor);
    media->context().askImageSource = [](Gtk::Widget&, const std::string&) {
        return std::optional<std::string>("web.test/r");
    };
    Gtk::Window window;
    auto* row = Gtk::manage(new ImageRowWidget(*media, editor.document().byId("row")));
    window.add(*row);
    window.show_all();
    // Both pictures shown: each cell offers the full list.
    const auto labelsOf = [&](std::size_t index) {
        // Goes by the list of actions a cell offers, which can be read without any bar being
        // visible.
        std::vector<std::string> labels;
        for (const auto& a : row->cellActions(index)) {
            labels.push_back(a.label);
        }
        return labels;
    };
    // Both cells are polled together, because the lists are complete only once the pictures have
    // loaded.
    ASSERT_TRUE(pumpUntil([&] {
        const std::vector<std::string> full{"Copy", "View", "Add source", "Ungroup", "Delete"};
        return labelsOf(0) == full && labelsOf(1) == full;
    }));
    // The pointer alone brings no bar: that waits for the row to be selected.
    Gtk::Widget* cell = findOfType<MediaImageView>(*row)->get_parent();
    // Unlike the event for the single picture, this one also carries a position on the screen.
    const auto crossing = [&](GdkEventType type, double xRoot, double yRoot) {
        GdkEvent* event = gdk_event_new(type);
        event->crossing.window = GDK_WINDOW(g_object_ref(cell->get_window()->gobj()));
        event->crossing.detail = GDK_NOTIFY_NONLINEAR;
        event->crossing.x_root = xRoot;
        event->crossing.y_root = yRoot;
        gtk_widget_event(GTK_WIDGET(cell->gobj()), event);
        gdk_event_free(event);
    };
    int ox = 0;
    int oy = 0;
    // The allocation is relative to the GDK window, so the window's origin on the screen is added;
    // the point then lies 5 px inside the row's corner.
    row->get_window()->get_origin(ox, oy);
    const Gtk::Allocation a = row->get_allocation();
    crossing(GDK_ENTER_NOTIFY, ox + a.get_x() + 5, oy + a.get_y() + 5);
    EXPECT_FALSE(row->actionBar().get_visible());

    // The second argument is the time of the tap, passed in so that the test controls the gap
    // between taps.
    row->tapCell(1, 0);
    EXPECT_EQ(row->selectedCell(), 1u);
    EXPECT_FALSE(row->cellBorders()[1]->color()) << "no controls out: no mark";
    // Selecting a cell is not enough for the accent: it appears once the controls are out, and
    // only on the selected cell.
    row->showActionBar();
    // The cell the controls act on wears the accent; the other none.
    const design::Argb accent = design::ThemeRuntime::instance().drawn().scheme.primary;
    EXPECT_EQ(row->cellBorders()[1]->color(), accent);
    EXPECT_FALSE(row->cellBorders()[0]->color());
    EXPECT_FALSE(row->actionBar().compact()) << "a row of 600 px shows labels";
    // The row's bar works on the selected cell, here index 1, so the source of the first picture
    // must stay empty.
    click(row->actionBar(), "Add source");
    EXPECT_EQ(editor.document().byId("row")->imageRowItems[1].source, "https://web.test/r");
    EXPECT_FALSE(editor.document().byId("row")->imageRowItems[0].source);

    row->tapCell(0, 1'000'000);  // another cell: a single tap
    EXPECT_EQ(openPreviewCard(), nullptr);
    // The second tap on the same cell, 200'000 after the first, makes the double tap. The tap
    // before it did not pair with the one on cell 1.
    row->tapCell(0, 1'200'000);
    ASSERT_TRUE(pumpUntil([] { return openPreviewCard() != nullptr; }));
    // The preview is a dialog, so it is closed through its response, as a user's close would do,
    // before the row and its window go away.
    for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
        if (auto* dialog = dynamic_cast<Gtk::Dialog*>(w)) {
            dialog->response(Gtk::RESPONSE_CLOSE);
        }
    }
    pumpUntil([] { return openPreviewCard() == nullptr; });
}

TEST_F(MediaWidgetsControlsTest, AudioPreviewPlaysARecordingOrSaysItCannot) {
    const auto id = addAsset(wavOneSecond(), "tone.wav", "audio");
    // A second store on the same folder works out the path from id and extension, which is where
    // addAsset is expected to have put the file.
    const auto path = LocalMediaStore(root_ / "media_assets").assetPath(id, "wav");
    ASSERT_TRUE(path);
    auto preview = std::make_shared<AudioPreviewSource>(
        AudioPreviewSource{ResolvedAudioPlaybackSource{path->string(), true}});
    Gtk::Window window;
    auto* player = Gtk::manage(new AudioPreviewPlayer(preview));
    window.add(*player);
    window.show_all();
    // The length appears only after the recording has loaded, so this wait also marks the end of
    // the first load.
    ASSERT_TRUE(pumpUntil([&] { return player->status().get_text() == "0:01"; }));
    EXPECT_FALSE(player->errorLine().get_visible());
    EXPECT_TRUE(player->playButton().get_sensitive());
    EXPECT_EQ(player->playButton().get_tooltip_text(), "Play");
    // Passing the same shared pointer again is recognised, which the count of loads makes visible:
    // it stays at 1.
    player->setPreview(preview);
    EXPECT_EQ(player->loads(), 1) << "the same preview does not load again";
    player->playButton().clicked();
    ASSERT_TRUE(pumpUntil([&] { return player->controller().playerState().playing; }));
    EXPECT_EQ(player->playButton().get_tooltip_text(), "Pause");
    // Lets the one-second recording play to its end, so the picture saved below shows a settled
    // state and not a moving one.
    ASSERT_TRUE(pumpUntil([&] {
        return player->controller().playerState().processing == AudioProcessingState::completed;
    }));
    // The player leaves the window while the gallery renders it by itself at 520 by 180, then goes
    // back in for the remaining checks.
    window.remove();
    design::gallery::saveArtifact(design::gallery::render(*player, 520, 180), "audio-preview");
    window.add(*player);

    // A different preview does load, and since this one has no playback source the player ends in
    // its error state.
    player->setPreview(std::make_shared<AudioPreviewSource>());
    EXPECT_EQ(player->loads(), 2);
    ASSERT_TRUE(pumpUntil([&] { return player->status().get_text() == "Audio unavailable"; }));
    EXPECT_TRUE(player->errorLine().get_visible());
    EXPECT_FALSE(player->playButton().get_sensitive());
    // The slider goes back to the start but keeps an upper bound of 1, so its range is never
    // empty.
    EXPECT_EQ(player->slider().get_adjustment()->get_upper(), 1);
    EXPECT_EQ(player->slider().get_value(), 0);

    // The dialog builds its own player. The recording's preview object is still held by this test,
    // so it can be played again after the first player has let go of it.
    auto* dialog = showAudioAssetPreview(window, {"tone.wav", 16044, preview}, [] {});
    ASSERT_NE(findOfType<AudioPreviewPlayer>(*dialog), nullptr);
    ASSERT_TRUE(pumpUntil(
        [&] { return findOfType<AudioPreviewPlayer>(*dialog)->status().get_text() == "0:01"; }));
    dialog->response(Gtk::RESPONSE_CLOSE);
    // Runs the main loop for 50 ms so that work left over from closing the dialog is done before
    // the parent window is destroyed.
    pumpUntil([] { return false; }, std::chrono::milliseconds(50));
}

}  // namespace
}  // namespace kestrova::media
