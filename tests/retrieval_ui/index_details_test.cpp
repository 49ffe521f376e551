// The "Building local memory" content rendered offscreen; a screenshot goes to test-artifacts.
#include <gtest/gtest.h>
#include "support/test_paths.h"

#include <gtkmm/label.h>
#include <gtkmm/offscreenwindow.h>

#include <filesystem>
#include <functional>

#include "features/ai/retrieval/widgets/embedding_index_details_view.h"
#include "support/gtk_pump.h"

namespace kestrova::retrieval {
namespace {

// Walks the widget tree from the top down and collects label texts. Hidden labels are included, so
// a match shows that a text is set, not that it can be seen.
std::vector<std::string> texts(Gtk::Widget& widget) {
    std::vector<std::string> out;
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
        if (auto* l = dynamic_cast<Gtk::Label*>(&w)) {
            out.push_back(l->get_text());
        }
        if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
            for (auto* child : c->get_children()) {
                walk(*child);
            }
        }
    };
    walk(widget);
    return out;
}

bool has(const std::vector<std::string>& all, const std::string& text) {
    return std::find(all.begin(), all.end(), text) != all.end();
}

TEST(IndexDetailsView, ShowsStatusAndSavesAScreenshot) {
    // GTK cannot start without a display, so the test is skipped there instead of failing.
    if (!gtk_test::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    Gtk::OffscreenWindow window;
    window.set_size_request(400, 560);
    EmbeddingIndexDetailsView view;
    window.add(view);
    window.show_all();
    // Before the first update the view has to show a starting text of its own.
    EXPECT_TRUE(has(texts(view), "Starting up\xE2\x80\xA6"));

    // The shown texts follow from these numbers: 3 of 4 gives 75%, a tier with 1 remaining reads
    // "1 left" and one with 0 reads "done".
    view.update({AiEmbeddingIndexStatus{4, 3, 1, 2, 1, 1, "model crashed"},
                 RemainingByTier{{AiRetrievalIndexTier::normal, 1},
                                 {AiRetrievalIndexTier::sensitive, 0},
                                 {AiRetrievalIndexTier::archived, 0}},
                 {AiRetrievalModelState::loaded, AiRetrievalIndexActivity::processing, 12, 0, 0},
                 std::nullopt,
                 "CPU \xC2\xB7 100%"});
    const auto shown = texts(view);
    for (const char* text :
         {"Embedding local notes and chats", "75%", "3/4 indexed \xE2\x80\xA2 1 failed",
          "2 waiting \xC2\xB7 1 running", "12 embedded", "1 left", "done",
          "1 failed and will be retried.\nmodel crashed", "Engine", "CPU \xC2\xB7 100%"}) {
        EXPECT_TRUE(has(shown, text)) << text;
    }
    // The condition is never true, so this runs until its limit and gives GTK time to draw before
    // the picture is taken.
    gtk_test::pumpUntil([] { return false; }, 200);
    const auto pixbuf = window.get_pixbuf();
    ASSERT_TRUE(pixbuf);
    const auto dir = std::filesystem::path(KESTROVA_BINARY_DIR) / "test-artifacts" / "retrieval";
    // The folder has to exist before saving, as writing the picture does not create it.
    std::filesystem::create_directories(dir);
    pixbuf->save((dir / "index_details.png").string(), "png");
    EXPECT_TRUE(std::filesystem::exists(dir / "index_details.png"));

    // Updates the same view with almost nothing, so texts of the first update must go away again.
    // A total of 0 has to read 0% and not divide by zero, and the "Engine" label disappears along
    // with its value.
    view.update({AiEmbeddingIndexStatus{}, std::nullopt, {}, "Downloading 40%", std::nullopt});
    const auto empty = texts(view);
    EXPECT_TRUE(has(empty, "Preparing local memory"));
    EXPECT_TRUE(has(empty, "0%"));
    EXPECT_TRUE(has(empty, "\xE2\x80\x94"));
    EXPECT_TRUE(has(empty, "Downloading 40%"));
    EXPECT_FALSE(has(empty, "Engine"));
}

}  // namespace
}  // namespace kestrova::retrieval
