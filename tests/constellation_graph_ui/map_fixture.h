// The star map's UI fixture: 500 notes, 440 of them in 20 folders, with links inside and across
// folders, shown in a real window at the display's origin so XTEST can drive it.
#pragma once

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <memory>

#include "design/widgets/theme_runtime.h"
#include "features/constellation_graph/widgets/constellation_map.h"
#include "support/gtk_pump.h"
#include "support/xtest_input.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::constellation::testing {

// The graph has the same shape on each call; only the times move, as they count back from now. The
// rules are fixed, so tests can rely on particular ids: note 1 has three links, to 2, 3 and 5,
// while note 490 has neither a folder nor a link.
inline SnapshotPtr fiveHundredNotes() {
    auto s = std::make_shared<notes::GraphSnapshot>();
    const auto now = DateTime::now().epochMicros;
    for (std::int64_t id = 1; id <= 500; ++id) {
        notes::GraphNode n;
        n.id = id;
        n.title = id == 7 ? "<b>&" : "Thought " + std::to_string(id);
        n.excerpt = "Some words of thought " + std::to_string(id);
        n.wordCount = (id * 37) % 900;
        n.kind = static_cast<notes::GraphNodeKind>(id % 4);
        n.updatedAt = DateTime{now - (id % 60) * 86'400'000'000LL, true};
        n.createdAt = n.updatedAt;
        if (id <= 440) {
            // Integer division puts 22 ids in a folder: note 22 gives 1 + 21 / 22 = 1, note 23
            // gives 2, and note 440 gives 20, the last key in folderNames().
            n.riverId = 1 + (id - 1) / 22;
        }
        s->nodes.push_back(n);
    }
    // link() finds its nodes through this index, so it must be complete before the first link.
    for (std::size_t i = 0; i < s->nodes.size(); ++i) {
        s->indexById[s->nodes[i].id] = i;
    }
    // An edge counts as a link at both ends but as a backlink only at its target.
    auto link = [&](std::int64_t a, std::int64_t b) {
        s->edges.push_back({a, b});
        s->nodes[s->indexById[a]].linkCount++;
        s->nodes[s->indexById[b]].linkCount++;
        s->nodes[s->indexById[b]].backlinkCount++;
    };
    for (std::int64_t id = 1; id <= 500; ++id) {
        // Multiples of 22 start no chain link, so 22 is not joined to 23 and the chains stay
        // inside their folders.
        if (id % 22 != 0 && id < 440) {
            link(id, id + 1);
        }
        if (id % 9 == 0) {
            // The target stays within 1 to 500 and is never the note itself: note 9 links to 1 +
            // 477 % 500 = 478.
            link(id, 1 + (id * 53) % 500);
        }
    }
    link(1, 3);
    link(1, 5);
    return s;
}

inline std::map<std::int64_t, std::string> folderNames() {
    std::map<std::int64_t, std::string> names;
    for (std::int64_t f = 1; f <= 20; ++f) {
        names[f] = "River " + std::to_string(f);
    }
    return names;
}

// Reads as empty until the first write. Two camera stores given the same instance in turn act as
// two runs of the app.
class MemoryPreferences : public CameraPreferences {
  public:
    std::optional<std::string> value;
    std::optional<std::string> read() override { return value; }
    void write(const std::string& v) override { value = v; }
};

class MapUiTest : public ::testing::Test {
  protected:
    // GTEST_SKIP returns from this function only, so a derived SetUp must check IsSkipped() before
    // it goes on.
    void SetUp() override {
        if (!design::gallery::initGtk()) {
            GTEST_SKIP() << "no display";
        }
        if (!gtk_test::hasXTest()) {
            GTEST_SKIP() << "the display has no XTEST";
        }
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
    }
    // This runs after a skipped SetUp too, when there is no window. The map leaves the window
    // before either is destroyed.
    void TearDown() override {
        if (window_) {
            window_->remove();
        }
        map_.reset();
        window_.reset();
        gtk_test::pump(50);
    }

    // Defaults fill only a missing snapshot or empty folder names; the inset and both callbacks
    // are always replaced. The reference is good until map_ is reset or replaced.
    ConstellationMap& show(int width, int height, ConstellationMapInputs in = {}) {
        if (!in.snapshot) {
            in.snapshot = fiveHundredNotes();
        }
        if (in.folderNames.empty()) {
            in.folderNames = folderNames();
        }
        in.leadingInset = 52;
        in.onOpenNote = [this](std::int64_t id) { opened_.push_back(id); };
        in.snackbar = [this](const std::string& s) { snackbars_.push_back(s); };
        window_ = std::make_unique<Gtk::Window>();
        window_->set_default_size(width, height);
        window_->move(0, 0);
        map_ = std::make_unique<ConstellationMap>(std::move(in));
        window_->add(*map_);
        window_->show_all();
        window_->present();
        gtk_test::pumpUntil([this] { return !map_->model().viewSize().isEmpty(); }, 3000);
        gtk_test::pump(100);
        return *map_;
    }

    // The screen point (in the canvas) of a note's star.
    Point starOnScreen(std::int64_t id) {
        // The result holds for the current camera only, so ask again after a pan or zoom. The id
        // must have a place in the layout.
        return map_->model().camera().toScreen(*map_->model().layout().position(id));
    }

    void clickAt(Point p) {
        gtk_test::pointerTo(GTK_WIDGET(map_->canvas().gobj()), static_cast<int>(std::lround(p.x)),
                            static_cast<int>(std::lround(p.y)));
        gtk_test::button(true);
        gtk_test::button(false);
        gtk_test::pump(60);
    }

    // A failed ASSERT here marks the test as failed but leaves only this helper.
    void screenshot(const std::string& name) {
        window_->queue_draw();
        gtk_test::pump(120);
        auto shot = design::gallery::drawWindow(*window_);
        ASSERT_TRUE(shot);
        design::gallery::saveArtifact(shot, name);
    }

    std::unique_ptr<Gtk::Window> window_;
    std::unique_ptr<ConstellationMap> map_;
    std::vector<std::int64_t> opened_;
    std::vector<std::string> snackbars_;
};

}  // namespace kestrova::constellation::testing
