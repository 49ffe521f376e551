// The header marks of search by meaning on screen: the pill while downloading and verifying, the
// glowing "e" with a three-quarters built index, and nothing for a paused install.
#include <gtest/gtest.h>
#include "support/test_paths.h"

#include <gtkmm/settings.h>

#include <filesystem>

#include "core/async/completer.h"
#include "core/async/main_loop.h"
#include "features/ai/embeddings/providers/embedding_providers.h"
#include "features/ai/embeddings/widgets/search_indicators.h"
#include "ui/harness/ui_harness.h"

namespace kestrova::embeddings {
namespace {

using S = SearchModelInstallStatus;
const std::filesystem::path kArtifacts = KESTROVA_ARTIFACT_DIR;

struct SearchIndicators : ::testing::Test {
    void SetUp() override {
        if (!std::getenv("DISPLAY")) {
            GTEST_SKIP() << "no display";
        }
        std::filesystem::create_directories(kArtifacts);
        kestrova::testing::UiHarnessOptions options;
        options.dataHome = kArtifacts / "data";
        options.width = 420;
        options.height = 120;
        harness = std::make_unique<kestrova::testing::UiHarness>(options);
    }
    void shoot(Gtk::Widget& widget, const std::string& name) {
        harness->show(widget);
        harness->waitForNextFrame();
        harness->savePng(kArtifacts / (name + ".png"));
        EXPECT_TRUE(std::filesystem::exists(kArtifacts / (name + ".png")));
    }
    std::unique_ptr<kestrova::testing::UiHarness> harness;
};

TEST_F(SearchIndicators, PillDownloadingAndVerifying) {
    Gtk::Box header(Gtk::ORIENTATION_HORIZONTAL);
    header.set_border_width(12);
    SearchModelDownloadIndicator pill;
    header.pack_start(pill, Gtk::PACK_SHRINK);
    pill.update({S::downloading, 0.42, std::nullopt, std::nullopt});
    EXPECT_TRUE(pill.get_visible());
    shoot(header, "pill-downloading");
    pill.update({S::verifying, 0.42, std::nullopt, std::nullopt});
    EXPECT_EQ(pill.get_tooltip_text(),
              "Search finds notes by meaning once this finishes. Until then it uses note text.");
    shoot(header, "pill-verifying");
    pill.update({S::failed, std::nullopt, "search.gguf returned HTTP 403.", std::nullopt});
    shoot(header, "pill-failed");
    pill.update({S::waitingForNetwork, std::nullopt, "Paused.", std::nullopt});
    EXPECT_FALSE(pill.get_visible());
}

TEST_F(SearchIndicators, GlowingEAtThreeQuarters) {
    retrieval::AiEmbeddingIndexStatus status;
    status.totalEntries = 4;
    status.upToDateEntries = 3;
    const auto view = embeddingActivityView(status, S::installed, {});
    Gtk::Box header(Gtk::ORIENTATION_HORIZONTAL, 8);
    header.set_border_width(12);
    AiEmbeddingActivityIndicator mark;
    mark.update(view);
    Gtk::Label text(view.text);  // the tooltip, shown beside the mark for the picture
    header.pack_start(mark, Gtk::PACK_SHRINK);
    header.pack_start(text, Gtk::PACK_SHRINK);
    text.show();
    EXPECT_TRUE(mark.get_visible());
    EXPECT_EQ(mark.get_tooltip_text(), view.text);
    shoot(header, "e-mark-75");
    mark.update({});
    EXPECT_FALSE(mark.get_visible());
}

// An idle window has no frame clock running: the marks hold their frame callbacks only while
// they move on screen.
TEST_F(SearchIndicators, MarksTickOnlyWhileTheyMoveOnScreen) {
    auto settings = Gtk::Settings::get_default();
    const bool animations = settings->property_gtk_enable_animations();
    settings->property_gtk_enable_animations() = true;
    Gtk::Box header(Gtk::ORIENTATION_HORIZONTAL, 8);
    SearchModelDownloadIndicator pill;
    GlowingE glyph(16);
    header.pack_start(pill, Gtk::PACK_SHRINK);
    header.pack_start(glyph, Gtk::PACK_SHRINK);
    glyph.show();
    pill.update({S::verifying, std::nullopt, std::nullopt, std::nullopt});
    EXPECT_FALSE(pill.ticking());  // not on screen yet
    EXPECT_FALSE(glyph.ticking());
    harness->show(header);
    harness->waitForNextFrame();
    EXPECT_TRUE(pill.ticking());
    EXPECT_TRUE(glyph.ticking());
    pill.update({S::downloading, 0.42, std::nullopt, std::nullopt});
    EXPECT_FALSE(pill.ticking());  // a ring of progress stands still
    pill.update({S::waitingForNetwork, std::nullopt, "Paused.", std::nullopt});
    EXPECT_FALSE(pill.ticking());
    header.hide();
    harness->waitForNextFrame();
    EXPECT_FALSE(glyph.ticking());
    settings->property_gtk_enable_animations() = animations;
}

// An install state that counts its builds: the first read is what binds the runtime's libraries.
class CountedInstall : public SearchModelInstallNotifier {
  public:
    explicit CountedInstall(std::shared_ptr<int> builds) : builds_(std::move(builds)) {}
    SearchModelInstallState build() override {
        ++*builds_;
        return {S::downloading, 0.42, std::nullopt, std::nullopt};
    }

  private:
    std::shared_ptr<int> builds_;
};

// With a runtime probe still running, the pill reads nothing and stays hidden (as for checking);
// once it completes the pill shows the install state; a pill gone before then reads nothing.
TEST_F(SearchIndicators, PillReadsTheInstallStateOnceTheRuntimeIsProbed) {
    auto builds = std::make_shared<int>(0);
    ProviderContainer container({searchModelInstallProvider.overrideWith(
        [builds] { return std::make_shared<CountedInstall>(builds); })});
    Completer<void> probe;
    Completer<void> lateProbe;
    auto pill = makeSearchStatusGlyph(container, SearchGlyphKind::searchModelDownload, false, {},
                                      [probe] { return probe.future(); });
    auto gone = makeSearchStatusGlyph(container, SearchGlyphKind::searchModelDownload, false, {},
                                      [lateProbe] { return lateProbe.future(); });
    Gtk::Box header(Gtk::ORIENTATION_HORIZONTAL);
    header.pack_start(*pill, Gtk::PACK_SHRINK);
    harness->show(header);
    EXPECT_EQ(*builds, 0);
    EXPECT_FALSE(pill->get_visible());

    gone.reset();
    lateProbe.complete();
    pumpMainLoop();
    EXPECT_EQ(*builds, 0);
    probe.complete();
    ASSERT_TRUE(harness->runUntil([&] { return pill->get_visible(); }));
    EXPECT_EQ(*builds, 1);
    EXPECT_EQ(pill->get_tooltip_text(),
              "Search finds notes by meaning once this finishes. Until then it uses note text.");
    header.remove(*pill);
}

}  // namespace
}  // namespace kestrova::embeddings
