// The file browser over a fixture with pictures, documents and a voice note not on this
// device: the grid's columns at each width, search, the empty states and the entry actions.
#include <gtest/gtest.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>

#include <stdexcept>

#include "core/async/completer.h"
#include "core/async/main_loop.h"
#include "design/widgets/theme_runtime.h"
#include "features/settings_screen/files/ui/file_browser_screen.h"
#include "support/gtk_pump.h"
#include "support/slow_frames.h"
#include "support/temp_dir.h"
#include "support/widget_lookup.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::settings_files {
namespace {

// The fixture acts as the page's backend: its fields hold the files to load and the answers to
// give, and record what the page asked for. ports() hands a screen lambdas that read and write
// these fields, so a test changes a field, triggers the page, then pumps the main loop until the
// effect shows. Each test makes its own screen as a local, which is therefore destroyed before
// TearDown runs.
class FileBrowserUi : public ::testing::Test {
  protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp and the test body does not run, but TearDown still does.
        // The window is then still null, hence the check there.
        if (!gtk_test::initGtk()) {
            GTEST_SKIP() << "no display";
        }
        bindMainContext();
        // The theme runtime is one shared instance, so each test starts by setting the light mode,
        // whatever the test before it left behind.
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
        // Pixbuf fill takes RGBA with alpha in the low byte, so the trailing FF makes each picture
        // opaque.
        const std::uint32_t colours[] = {0xE74C3CFF, 0x3498DBFF, 0x2ECC71FF, 0xF1C40FFF};
        int n = 0;
        for (const auto colour : colours) {
            auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, 64, 48);
            pixbuf->fill(colour);
            const auto path = (dir.path() / ("p" + std::to_string(n) + ".png")).string();
            pixbuf->save(path, "png");
            // Pictures 1 and 3 go to Work, while 0 and 2 have no river and land in the Inbox
            // section.
            entries.push_back(entry("image", "Photo " + std::to_string(n), "png", path,
                                    n % 2 ? std::optional<std::string>("Work") : std::nullopt, n));
            ++n;
        }
        entries.push_back(entry("file", "Quarterly report", "pdf", "/x/report.pdf", "Work", 10));
        entries.push_back(entry("file", "", "docx", "/x/notes.docx", "Clients", 11));
        // This entry has index 6, which the action test relies on. An empty path becomes no local
        // path at all, and having no river puts it in Inbox, so the fixture is Inbox 3, Work 3 and
        // Clients 6: 12 files.
        entries.push_back(entry("audio", "", "m4a", "", std::nullopt, 12));  // not downloaded
        for (int i = 0; i < 5; ++i) {
            entries.push_back(
                entry("file", "Sheet " + std::to_string(i), "csv", "/x/s.csv", "Clients", 20 + i));
        }
        window = std::make_unique<Gtk::Window>();
    }
    void TearDown() override {
        if (window) {
            window->remove();
            window.reset();
            gtk_test::pump(20);
        }
    }

    // Builds an entry but does not add it. Ids and note titles come from the current size of the
    // list, so push each result before building the next, or two entries get the same id. An empty
    // name or path is stored as nullopt, not as an empty string.
    notes::MediaBrowserAssetEntry entry(std::string type, std::string name, std::string ext,
                                        std::string path, std::optional<std::string> river,
                                        int updated) {
        notes::MediaBrowserAssetEntry e;
        e.asset.assetId = "a" + std::to_string(entries.size());
        e.asset.mediaType = std::move(type);
        e.asset.displayName = name.empty() ? std::nullopt : std::optional(name);
        e.asset.fileExtension = std::move(ext);
        e.asset.localPath = path.empty() ? std::nullopt : std::optional(path);
        e.asset.updatedAt = DateTime{updated, true};
        e.thought = db::Thought{};
        e.thought->id = static_cast<std::int64_t>(entries.size()) + 1;
        e.thought->title = "Note " + std::to_string(entries.size());
        if (river) {
            e.river = db::River{};
            // The id is the length of the name, so one name gives the same id in every entry.
            // Different names of equal length share an id: "Folder 0" to "Folder 6" all get 8, yet
            // the tests count them as seven rivers.
            e.river->id = static_cast<std::int64_t>(river->size());
            e.river->name = *river;
        }
        return e;
    }

    // The lambdas capture the fixture, so changes to its fields reach a screen that already
    // exists. Tests replace single ports before handing the set to a screen.
    FileBrowserPorts ports() {
        FileBrowserPorts p;
        // The list is copied when the load runs, so an edit to entries shows on the page only
        // after another load.
        p.loadEntries = [this]() -> Task<std::vector<notes::MediaBrowserAssetEntry>> {
            co_return entries;
        };
        p.sensitiveShown = [this] { return sensitiveShown; };
        p.toast = [this](const std::string& m, bool error) {
            toasts.push_back((error ? "error: " : "") + m);
        };
        p.requestDownload = [this](const notes::MediaBrowserAssetEntry&) {
            ++downloads;
            // As the coordinator does: queued at the call, and a file the cloud lacks fails a
            // moment later, on the coordinator's own turn.
            downloadStage = "queued";
            // The flip comes after 40 ms, so a teller that waits longer than that reads
            // "unavailable", and one called at once would read "queued".
            Glib::signal_timeout().connect_once([this] { downloadStage = "unavailable"; }, 40);
        };
        // Records the stage as it is at the moment of telling, which lets a test see how long the
        // page waited.
        p.tellDownload = [this](const notes::MediaBrowserAssetEntry&) {
            told.push_back(downloadStage);
        };
        // Answers at once with nextAction in place of a real menu, and notes which layout the page
        // asked for.
        p.chooseAction = [this](const notes::MediaBrowserAssetEntry&,
                                bool wide) -> Task<std::optional<FileEntryAction>> {
            lastWide = wide;
            co_return nextAction;
        };
        p.openRiver = [this](const notes::MediaBrowserAssetEntry&) { ++riversOpened; };
        return p;
    }

    // Draws the window into an image once per mode and saves both, then goes back to the light
    // theme. A failed assertion in here returns from this helper only, so the calling test carries
    // on.
    void shot(const std::string& name) {
        for (const auto mode : {design::AppThemeMode::softWhite, design::AppThemeMode::softDark}) {
            design::ThemeRuntime::instance().apply(mode, false);
            window->queue_draw();
            gtk_test::pump(150);
            const int w = window->get_allocated_width();
            const int h = window->get_allocated_height();
            auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
            auto cr = Cairo::Context::create(surface);
            gtk_widget_draw(GTK_WIDGET(window->gobj()), cr->cobj());
            // Drawing must be flushed before the surface's pixels are read directly.
            surface->flush();
            // gdk_pixbuf_get_from_surface returns a new reference, which Glib::wrap takes over, so
            // nothing has to be released by hand.
            auto pixbuf = Glib::wrap(gdk_pixbuf_get_from_surface(surface->cobj(), 0, 0, w, h));
            ASSERT_TRUE(pixbuf);
            design::gallery::saveArtifact(
                pixbuf, name + (mode == design::AppThemeMode::softWhite ? "-light" : "-dark"));
        }
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    }

    // Declared first and so destroyed last: the picture files outlast the window and the entries
    // that point to them.
    kestrova::testing::TempDir dir;
    std::vector<notes::MediaBrowserAssetEntry> entries;
    std::unique_ptr<Gtk::Window> window;
    bool sensitiveShown = true;
    std::vector<std::string> toasts;
    int downloads = 0;
    std::string downloadStage = "idle";
    std::vector<std::string> told;
    int riversOpened = 0;
    // Empty until the chooser is asked. An empty optional does not equal false, so comparing with
    // false also proves that the chooser was called.
    std::optional<bool> lastWide;
    // The chooser's next answer; nullopt stands for choosing nothing.
    std::optional<FileEntryAction> nextAction;
};

TEST_F(FileBrowserUi, ColumnsFollowTheWindowWidth) {
    FileBrowserScreen screen(ports());
    window->add(screen);
    window->set_default_size(1200, 800);
    window->show_all();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return screen.loaded(); }, 3000));
    EXPECT_EQ(screen.summary(), "12 files in 3 rivers");
    // Work appears before Clients in the fixture, so this order comes from the page and not from
    // the order of loading.
    EXPECT_EQ(screen.sectionNames(), (std::vector<std::string>{"Inbox", "Clients", "Work"}));
    const std::pair<int, int> widths[] = {{1200, 6}, {960, 5}, {760, 4}, {560, 3}, {500, 2}};
    for (const auto& [width, columns] : widths) {
        window->resize(width, 800);
        // A resize takes effect only as the main loop runs, so the column count is polled. The
        // init capture is there because C++17 lambdas cannot capture a structured binding
        // directly.
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&, &columns = columns] { return screen.columns() == columns; }, 3000))
            << width << " px gave " << screen.columns() << " columns";
        shot("file-browser-" + std::to_string(width));
    }
}

// Thousands of files: a load or a keystroke makes a screenful of tiles and a little more, and
// scrolling towards the end makes the rest, section after section.
TEST_F(FileBrowserUi, ManyFilesMakeTheirTilesAsTheListScrolls) {
    // The remainder by 7 spreads the files over seven new rivers. With the fixture's 12 files in 3
    // sections that makes 1512 files in 10.
    for (int i = 0; i < 1500; ++i) {
        entries.push_back(entry("file", "Report " + std::to_string(i), "pdf", "/x/r.pdf",
                                "Folder " + std::to_string(i % 7), 100 + i));
    }
    FileBrowserScreen screen(ports());
    window->add(screen);
    window->set_default_size(1200, 800);
    window->show_all();
    // Indexing and tiling 1,500 entries takes about ten times as long in the sanitizer build.
    const int bound = gtk_test::kSanitizerBuild ? 150000 : 20000;
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return screen.loaded(); }, bound));
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return screen.builtTiles() > 0u; }, 5000));
    EXPECT_GT(screen.builtTiles(), 0u);
    EXPECT_LT(screen.builtTiles(), 200u);
    EXPECT_EQ(screen.summary(), "1512 files in 10 rivers");
    // All ten sections are known although fewer than 200 tiles exist: only the tiles are put off,
    // not the grouping.
    EXPECT_EQ(screen.sectionNames().size(), 10u);

    // By name alone this matches 1, 10-19, 100-199 and 1000-1499, which is 611 files. That is well
    // above the 200-tile bound, so the scrolling below still has tiles to make.
    screen.searchField().set_text("report 1");
    gtk_test::pump(50);
    EXPECT_LT(screen.builtTiles(), 200u);
    const auto made = screen.builtTiles();
    Gtk::ScrolledWindow* scroller = nullptr;
    // Walks the widget tree with an explicit stack until the first scrolled window turns up. The
    // pointers are borrowed from the tree and own nothing.
    std::vector<Gtk::Widget*> todo = {&screen};
    while (!todo.empty() && scroller == nullptr) {
        Gtk::Widget* w = todo.back();
        todo.pop_back();
        scroller = dynamic_cast<Gtk::ScrolledWindow*>(w);
        if (auto* container = dynamic_cast<Gtk::Container*>(w)) {
            for (Gtk::Widget* child : container->get_children()) {
                todo.push_back(child);
            }
        }
    }
    ASSERT_NE(scroller, nullptr);
    // Scrolled to the end again and again, the page ends with every match's tile.
    const std::size_t matches = std::stoul(screen.summary());
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            // The condition itself does the scrolling. Each new batch of tiles makes the page
            // taller, so the upper bound is read afresh on every poll; the adjustment clamps the
            // value to the last full page.
            const auto a = scroller->get_vadjustment();
            a->set_value(a->get_upper());
            return screen.builtTiles() == matches;
        },
        bound));
    EXPECT_GT(screen.builtTiles(), made);
}

TEST_F(FileBrowserUi, SearchAndEmptyStates) {
    FileBrowserScreen screen(ports());
    window->add(screen);
    window->set_default_size(960, 700);
    window->show_all();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return screen.loaded(); }, 3000));
    // No display name contains "pdf", so the single hit shows that search looks beyond names. The
    // summary is read without pumping, which requires the page to filter within set_text itself.
    screen.searchField().set_text("pdf");
    EXPECT_EQ(screen.summary(), "1 file");
    // A query of spaces alone counts as no query and brings back the full list.
    screen.searchField().set_text("   ");
    EXPECT_EQ(screen.summary(), "12 files in 3 rivers");
    screen.searchField().set_text("zzqqxx");
    EXPECT_EQ(screen.emptyText(), "No files matched \"zzqqxx\".");
    shot("file-browser-no-match");
    entries.clear();
    // The query is cleared before the reload, since the text expected next is the one for an empty
    // library, not the one for a search without matches.
    screen.searchField().set_text("");
    screen.reload();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return screen.summary() == "0 files"; }, 3000));
    EXPECT_EQ(screen.emptyText(), "No files yet.");
    // With sensitive files hidden the page cannot say that there are none, so the wording changes
    // from "No files yet."
    sensitiveShown = false;
    screen.reload();
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return screen.emptyText() == "No files to show."; }, 3000));
}

// While the page is open, files added or removed elsewhere (a sync, another note) show at once:
// a burst of writes loads once, and a slow load that ends after a newer one is dropped.
TEST_F(FileBrowserUi, FollowsWritesWhileOpen) {
    // These locals are captured by reference in the ports, so they are declared before the screen
    // and outlive it.
    std::function<void()> changed;
    int loads = 0;
    std::shared_ptr<Completer<bool>> gate;
    auto p = ports();
    // Keeps the page's callback so that the test can play the part of the data store. The returned
    // pointer is a dummy subscription handle; only its being non-null carries meaning here.
    p.watchEntries = [&](std::function<void()> onChange) -> std::shared_ptr<void> {
        changed = std::move(onChange);
        return std::make_shared<int>(0);
    };
    p.loadEntries = [&]() -> Task<std::vector<notes::MediaBrowserAssetEntry>> {
        ++loads;
        // The snapshot is taken before any wait, so a load held back returns the list as it was
        // when the load began, as a slow query would.
        auto seen = entries;
        // The exchange empties gate, so just one load waits on it and the next one runs straight
        // through.
        if (auto waiting = std::exchange(gate, nullptr)) {
            co_await waiting->future();
        }
        co_return seen;
    };
    FileBrowserScreen screen(std::move(p));
    window->add(screen);
    window->set_default_size(960, 700);
    window->show_all();
    ASSERT_TRUE(changed);
    changed();  // the watch's first answer loads the list
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return screen.loaded(); }, 3000));
    EXPECT_EQ(screen.summary(), "12 files in 3 rivers");

    entries.push_back(entry("file", "Budget", "xlsx", "/x/b.xlsx", "Finance", 30));
    for (int i = 0; i < 5; ++i) {
        changed();
    }
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return screen.summary() == "13 files in 4 rivers"; }, 3000));
    // Gives a surplus load time to show up before the count. The first answer made one load and
    // the five calls together make one more.
    gtk_test::pump(50);
    EXPECT_EQ(loads, 2);

    // The removal's load is slow; the later addition's load ends first and stays shown.
    entries.erase(entries.begin(), entries.begin() + 4);
    gate = std::make_shared<Completer<bool>>();
    // The load takes the completer out of gate, so the test needs its own pointer to finish it
    // later.
    auto slow = gate;
    changed();
    // The slow load must have taken its snapshot of 9 files (13 less the 4 pictures) before
    // "Later" is added; otherwise both loads would return the same list and the check at the end
    // would prove nothing.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return loads == 3; }, 3000));
    entries.push_back(entry("file", "Later", "txt", "/x/l.txt", "Finance", 40));
    changed();
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return screen.summary() == "10 files in 4 rivers"; }, 3000));
    slow->complete(true);
    gtk_test::pump(100);
    // Had the late result been applied, the summary would have dropped to 9 files.
    EXPECT_EQ(screen.summary(), "10 files in 4 rivers");
}

// Until the first load arrives the page shows its loading placeholder, not "0 files" and an
// empty state, through any relayout; a failed load keeps its error through a relayout too, and
// "Try again" loads the files.
TEST_F(FileBrowserUi, LoadingAndFailureOutlastARelayout) {
    auto gate = std::make_shared<Completer<bool>>();
    bool failing = false;
    auto p = ports();
    // Loads wait until the gate is completed once, and pass freely after that. The failing flag is
    // read after the wait, so it decides the outcome of each load as that load finishes.
    p.loadEntries = [&, gate]() -> Task<std::vector<notes::MediaBrowserAssetEntry>> {
        if (!gate->isCompleted()) {
            co_await gate->future();
        }
        if (failing) {
            throw std::runtime_error("disk I/O error");
        }
        co_return entries;
    };
    // The app's shared error view, as the app passes it in.
    std::vector<std::string> errorViews;
    p.errorView = [&](const std::string& message, std::function<void()> again) -> Gtk::Widget* {
        errorViews.push_back(message);
        // A managed widget belongs to the container it is added to, so the raw pointer can be
        // returned without a matching delete.
        auto* button = Gtk::make_managed<Gtk::Button>("Try again");
        button->signal_clicked().connect(std::move(again));
        return button;
    };
    FileBrowserScreen screen(std::move(p));
    window->add(screen);
    window->set_default_size(1200, 800);
    window->show_all();
    // The columns settle at 6 and then at 3 while the load is still held, so both relayouts happen
    // in the loading state.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return screen.columns() == 6; }, 3000));
    window->resize(560, 800);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return screen.columns() == 3; }, 3000));
    EXPECT_FALSE(screen.loaded());
    EXPECT_EQ(screen.summary(), "");
    EXPECT_EQ(screen.emptyText(), "");
    EXPECT_NE(gtk_test::findOfType<Gtk::Spinner>(screen), nullptr);

    gate->complete(true);
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return screen.summary() == "12 files in 3 rivers"; }, 3000));
    EXPECT_EQ(gtk_test::findOfType<Gtk::Spinner>(screen), nullptr);

    failing = true;
    screen.reload();
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return screen.emptyText() == "Couldn't load files"; }, 3000));
    window->resize(1200, 800);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return screen.columns() == 6; }, 3000));
    EXPECT_EQ(screen.emptyText(), "Couldn't load files");
    ASSERT_FALSE(errorViews.empty());
    // The view gets the page's own wording, not the exception's "disk I/O error".
    EXPECT_EQ(errorViews.back(), "Couldn't load files");
    // A lambda cannot name itself, so the recursion goes through a std::function captured by
    // reference.
    std::function<Gtk::Button*(Gtk::Widget&)> retryOf = [&](Gtk::Widget& w) -> Gtk::Button* {
        if (auto* b = dynamic_cast<Gtk::Button*>(&w); b && b->get_label() == "Try again") {
            return b;
        }
        if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
            for (Gtk::Widget* child : c->get_children()) {
                if (auto* found = retryOf(*child)) {
                    return found;
                }
            }
        }
        return nullptr;
    };
    // Looked up after the resize, so this is the button now on the page even if the relayout built
    // a new error view.
    Gtk::Button* retry = retryOf(screen);
    ASSERT_NE(retry, nullptr);
    // Must come before the click, or the retry would fail as well.
    failing = false;
    retry->clicked();
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return screen.summary() == "12 files in 3 rivers"; }, 3000));
    EXPECT_EQ(screen.emptyText(), "");
}

TEST_F(FileBrowserUi, ActionsAndPreviewWithoutALocalCopy) {
    FileBrowserScreen screen(ports());
    window->add(screen);
    window->set_default_size(719, 700);
    window->show_all();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return screen.loaded(); }, 3000));
    // A copy of the voice note with its note removed; the entry in the fixture keeps its note for
    // the preview further down.
    auto noteless = entries[6];
    noteless.thought.reset();
    nextAction = FileEntryAction::openThought;
    spawn(screen.openEntryActions(noteless));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !toasts.empty(); }, 3000));
    EXPECT_EQ(toasts.back(), "error: This file is not connected to a note.");
    EXPECT_EQ(lastWide, false);  // 719 px: the sheet
    nextAction = FileEntryAction::openRiver;
    // Entry 0 has no river, and the page still passes the request on to the port.
    spawn(screen.openEntryActions(entries[0]));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return riversOpened == 1; }, 3000));
    // A voice note with no local copy asks for a download instead of a preview.
    // What came of it is told 120 ms later: a fast failure is said as one, not as "Downloading".
    spawn(screen.previewEntry(entries[6]));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return downloads == 1; }, 3000));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !told.empty(); }, 3000));
    EXPECT_EQ(told, std::vector<std::string>{"unavailable"});
    {
        // A page left within those 120 ms says nothing.
        auto gone = std::make_unique<FileBrowserScreen>(ports());
        spawn(gone->previewEntry(entries[6]));
        // The block ends as soon as the second request is seen, which destroys this page while its
        // report is still pending.
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return downloads == 2; }, 3000));
    }
    // 250 ms covers both the 40 ms stage change and the 120 ms delay, so a report from the
    // destroyed page would have arrived by now.
    gtk_test::pump(250);
    EXPECT_EQ(told.size(), 1U);
    window->resize(720, 700);
    // One pixel more than before crosses into the wide layout. The allocation has to be in place
    // first, since the resize is only a request.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return window->get_allocated_width() == 720; }, 3000));
    nextAction = std::nullopt;
    spawn(screen.openEntryActions(entries[0]));
    // Both earlier calls left lastWide false, so true can only come from this one.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return lastWide == true; }, 3000));
}

}  // namespace
}  // namespace kestrova::settings_files
