// The file browser in the composed app, driven by real clicks: a file's tile shows its preview,
// whose "Open" hands the local file to the desktop's launcher, and once the file has left this
// device the same click says so as an error.
#include <gtest/gtest.h>

#include <gdkmm/pixbuf.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <functional>

#include "app/frame/ui/custom_snackbar.h"
#include "app/ui/data_hub_wiring.h"
#include "app/ui/main_app.h"
#include "app_start_support.h"
#include "app_ui_support.h"
#include "core/async/run_until_complete.h"
#include "features/thought_editor/media/local_media_store.h"
#include "notes/providers/repository_providers.h"
#include "notes/repositories/media_assets_repository.h"
#include "notes/repositories/thoughts_repository.h"
#include "support/xtest_input.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::app {
namespace {

// The first shown button under `root` whose own label, or a label inside it, reads `text`.
Gtk::Button* buttonWithText(Gtk::Widget& root, const std::string& text,
                            Gtk::Button* within = nullptr) {
    // The walk is depth first: the widget itself is tested, then its labels, then its children,
    // and `within` carries the nearest enclosing button down the recursion. A label with no button
    // above it never matches.
    auto* button = dynamic_cast<Gtk::Button*>(&root);
    if (button != nullptr && button->get_mapped() && button->get_label() == text) {
        return button;
    }
    // Done even for an unmapped button, so a label inside a nested button counts for that inner
    // button and not for the one around it.
    if (button != nullptr) {
        within = button;
    }
    // Serves buttons built around a child widget, whose own get_label() is empty. A tile holding a
    // label "photos.zip" is found here, and the tile is returned, not the label.
    if (auto* label = dynamic_cast<Gtk::Label*>(&root); label != nullptr && within != nullptr &&
                                                        within->get_mapped() &&
                                                        label->get_text() == text) {
        return within;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (Gtk::Button* found = buttonWithText(*child, text, within)) {
                return found;
            }
        }
    }
    return nullptr;
}

// The toast card reading `message` inside `root`.
CustomSnackbar* snackbarIn(Gtk::Widget& root, const std::string& message) {
    // A dismissed card may still sit in the tree, so it is passed over. Mapping is not checked,
    // which is why the caller waits for get_mapped() separately.
    if (auto* card = dynamic_cast<CustomSnackbar*>(&root);
        card != nullptr && card->message() == message && !card->dismissed()) {
        return card;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (CustomSnackbar* found = snackbarIn(*child, message)) {
                return found;
            }
        }
    }
    return nullptr;
}

// Looks through every visible toplevel, because a preview opens in a window of its own. Null means
// no such button is shown, so the tests use this to wait both for the preview to come and for it
// to go.
Gtk::Button* shownButtonWithText(const std::string& text) {
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        if (window->get_visible()) {
            if (Gtk::Button* found = buttonWithText(*window, text)) {
                return found;
            }
        }
    }
    return nullptr;
}

// One "Open" button is clicked twice, first with the file on disk and then with it removed, so the
// preview has to stay up after the first launch for `open` to remain usable.
TEST(DataHubOpenUi, TheFileBrowsersOpenButtonLaunchesTheFileOrSaysItIsGone) {
    if (const char* skip = testing::startAtHome(testing::NeedsXTest::yes)) {
        GTEST_SKIP() << skip;
    }
    // The app is here for its container. The browser screen is built separately below over that
    // same container, and so lists the note and asset stored through it.
    MainApp app(design::ThemeStartupSnapshot{}, nullptr, nullptr);
    ProviderContainer& container = app.container();
    const std::int64_t note =
        runUntilComplete(container.read(notes::thoughtsRepositoryProvider)->create("Trip\nPhotos"));
    const std::vector<std::uint8_t> bytes{'P', 'K', 5, 6, 0, 0, 0, 0};
    notes::NewMediaAsset asset;
    asset.assetId = "trip-photos";
    asset.thoughtId = note;
    asset.displayName = "photos.zip";
    asset.fileExtension = "zip";
    // The file is written before its row is created, and the row keeps the path the store
    // returned, so the asset points at a file that exists when the browser first reads it.
    asset.localPath =
        media::LocalMediaStore().writeAsset(asset.assetId, bytes, "zip", std::nullopt);
    asset.byteSize = static_cast<std::int64_t>(bytes.size());
    runUntilComplete(container.read(notes::mediaAssetsRepositoryProvider)->createAsset(asset));
    // The path expected from the launcher, and the one removed later. It can be empty, so the test
    // stops here before anything dereferences it.
    const auto file = media::LocalMediaStore().confinedPath(asset.localPath);
    ASSERT_TRUE(file);

    // The window and both recorders are captured by reference in the callbacks, so they are
    // declared before `screen` and outlive it.
    Gtk::Window window;
    std::vector<std::string> launched;
    std::vector<std::pair<std::string, bool>> toasts;
    DataHubWiringInputs in{
        .container = &container, .engine = nullptr, .window = [&window] { return &window; }};
    // Records the path in place of starting a desktop program, which lets the test compare exactly
    // what would be opened.
    in.launch = [&](const std::string& path) { launched.push_back(path); };
    // Messages meant for the app's own window land in `toasts`. It has to stay empty throughout,
    // even for the failure, which belongs in the preview.
    auto screen = makeFileBrowserScreen(
        in, [&](const std::string& m, bool error) { toasts.emplace_back(m, error); }, [] {});
    window.set_default_size(900, 700);
    window.move(0, 0);
    window.add(*screen);
    window.show_all();
    window.present();
    Gtk::Button* tile = nullptr;
    // The tile appears only after the stored assets have loaded, so each poll searches again. The
    // assignment inside the condition leaves `tile` set once the wait succeeds.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return (tile = buttonWithText(window, "photos.zip")) != nullptr; }, 10000));
    gtk_test::clickCentre(GTK_WIDGET(tile->gobj()));
    Gtk::Button* open = nullptr;
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return (open = shownButtonWithText("Open")); }, 5000))
        << "a click on the tile shows the preview";
    gtk_test::clickCentre(GTK_WIDGET(open->gobj()));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !launched.empty(); }, 5000));
    // Comparing the whole vector checks the path and also that one click made exactly one launch.
    EXPECT_EQ(launched, std::vector<std::string>{file->string()});
    EXPECT_TRUE(toasts.empty());

    // Gone: the preview's own window says so, where the user looks, not the app's under it.
    std::filesystem::remove(*file);
    gtk_test::clickCentre(GTK_WIDGET(open->gobj()));
    CustomSnackbar* card = nullptr;
    // The search starts at the button's own toplevel and not at all windows, so a match proves
    // that the card is in the window the user clicked in.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            card = snackbarIn(*open->get_toplevel(), "This file is not available locally.");
            return card != nullptr;
        },
        5000));
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return card->get_mapped(); }, 3000));
    // Without this the card search would also pass for a preview drawn inside the browser's
    // window.
    EXPECT_NE(open->get_toplevel(), static_cast<Gtk::Widget*>(&window));
    gtk_test::pump(450);  // the card's slide in, before the picture
    if (auto* dialog = dynamic_cast<Gtk::Window*>(open->get_toplevel())) {
        auto shot = design::gallery::drawWindow(*dialog);
        ASSERT_TRUE(shot);
        design::gallery::saveArtifact(shot, "file-preview-open-failure");
    }
    EXPECT_TRUE(toasts.empty());
    // Still the single launch from the first click: a missing file is never handed to the
    // launcher.
    EXPECT_EQ(launched.size(), 1u);
    // Closes the preview before its parent window goes. `open` and `card` must not be used after
    // this.
    for (Gtk::Window* shown : Gtk::Window::list_toplevels()) {
        if (auto* dialog = dynamic_cast<Gtk::Dialog*>(shown); dialog && dialog->get_visible()) {
            dialog->response(Gtk::RESPONSE_CLOSE);
        }
    }
    // The result is ignored on purpose of the cleanup only: the wait gives the dialog time to go,
    // and the teardown continues either way.
    gtk_test::pumpUntil([] { return shownButtonWithText("Open") == nullptr; }, 2000);
    // The screen is taken out of the window before it is destroyed, and the leftover tasks are
    // drained while the app and its container are still alive.
    window.remove();
    screen.reset();
    testing::drainDetachedTasks();
}

// A stored picture previews under a bar naming the file, with "Open", which hands the file to
// the desktop's opener, and the close button.
TEST(DataHubOpenUi, APicturesPreviewNamesTheFileAndOpensIt) {
    if (const char* skip = testing::startAtHome(testing::NeedsXTest::yes)) {
        GTEST_SKIP() << skip;
    }
    MainApp app(design::ThemeStartupSnapshot{}, nullptr, nullptr);
    ProviderContainer& container = app.container();
    const std::int64_t note =
        runUntilComplete(container.read(notes::thoughtsRepositoryProvider)->create("Garden"));
    // A real 64 by 48 picture, so the preview has something to decode. The pixbuf has no alpha
    // channel, so the last byte of the fill colour has no effect.
    auto pixels = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 64, 48);
    pixels->fill(0x3A8F5CFF);
    gchar* buffer = nullptr;
    gsize size = 0;
    pixels->save_to_buffer(buffer, size, "png");
    ASSERT_NE(buffer, nullptr);
    // The buffer belongs to GLib, so its bytes are copied into the vector before g_free releases
    // it.
    const std::vector<std::uint8_t> bytes(buffer, buffer + size);
    g_free(buffer);
    notes::NewMediaAsset asset;
    asset.assetId = "garden-bed";
    asset.thoughtId = note;
    // The zip asset in the test above sets neither a media type nor a MIME type; this one is
    // stored as a picture with both.
    asset.mediaType = "image";
    asset.displayName = "garden-bed.png";
    asset.fileExtension = "png";
    asset.mimeType = "image/png";
    asset.localPath =
        media::LocalMediaStore().writeAsset(asset.assetId, bytes, "png", std::string("image/png"));
    asset.byteSize = static_cast<std::int64_t>(bytes.size());
    runUntilComplete(container.read(notes::mediaAssetsRepositoryProvider)->createAsset(asset));
    const auto file = media::LocalMediaStore().confinedPath(asset.localPath);
    ASSERT_TRUE(file);

    Gtk::Window window;
    std::vector<std::string> launched;
    DataHubWiringInputs in{
        .container = &container, .engine = nullptr, .window = [&window] { return &window; }};
    in.launch = [&](const std::string& path) { launched.push_back(path); };
    auto screen = makeFileBrowserScreen(
        in, [](const std::string&, bool) {}, [] {});
    window.set_default_size(900, 700);
    window.move(0, 0);
    window.add(*screen);
    window.show_all();
    window.present();
    Gtk::Button* tile = nullptr;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return (tile = buttonWithText(window, "garden-bed.png")) != nullptr; }, 10000));
    gtk_test::clickCentre(GTK_WIDGET(tile->gobj()));
    Gtk::Button* open = nullptr;
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return (open = shownButtonWithText("Open")); }, 5000))
        << "the picture's preview offers Open";
    Gtk::Widget* page = open->get_toplevel();
    // The browser's tile also carries the name "garden-bed.png". Only because the preview has its
    // own toplevel does the label search below prove anything about the preview's bar.
    ASSERT_NE(page, static_cast<Gtk::Widget*>(&window));
    bool named = false;
    // A std::function, because the lambda has to call itself by name. Only mapped labels count, so
    // a name held in a hidden widget does not pass.
    std::function<void(Gtk::Widget&)> look = [&](Gtk::Widget& w) {
        if (auto* label = dynamic_cast<Gtk::Label*>(&w);
            label && label->get_mapped() && label->get_text() == "garden-bed.png") {
            named = true;
        }
        if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
            for (auto* child : c->get_children()) {
                look(*child);
            }
        }
    };
    look(*page);
    EXPECT_TRUE(named) << "the bar names the file";
    gtk_test::pump(250);  // the page's entrance, before the picture
    if (auto* dialog = dynamic_cast<Gtk::Window*>(page)) {
        auto shot = design::gallery::drawWindow(*dialog);
        ASSERT_TRUE(shot);
        design::gallery::saveArtifact(shot, "image-asset-preview");
    }
    gtk_test::clickCentre(GTK_WIDGET(open->gobj()));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !launched.empty(); }, 5000));
    EXPECT_EQ(launched, std::vector<std::string>{file->string()});
    // From here on `open` and `page` may be gone with the dialog.
    for (Gtk::Window* shown : Gtk::Window::list_toplevels()) {
        if (auto* dialog = dynamic_cast<Gtk::Dialog*>(shown); dialog && dialog->get_visible()) {
            dialog->response(Gtk::RESPONSE_CLOSE);
        }
    }
    gtk_test::pumpUntil([] { return shownButtonWithText("Open") == nullptr; }, 2000);
    // The same order as in the test above: detach, destroy, then drain while the app still lives.
    window.remove();
    screen.reset();
    testing::drainDetachedTasks();
}

}  // namespace
}  // namespace kestrova::app
