// An AI edit accepted in the chat reaches the open editor page: the text lands in the document
// view, hidden until its turn, then fading in with the arrival wave and settling to the ink.
#include <gtest/gtest.h>
#include <gtkmm/settings.h>

#include "../thought_editor_view/page_fixture.h"
#include "document/conversions.h"

namespace kestrova::thought_editor::view {
namespace {

class AiEditsUiTest : public PageFixture {
  protected:
    std::int64_t micros = 0;
    ai::AiLandedText landed{[this] { return micros; }};
    ProviderContainer container;
};

TEST_F(AiEditsUiTest, AnAcceptedEditLandsWithTheArrivalWave) {
    Gtk::Settings::get_default()->property_gtk_enable_animations() = true;
    ThoughtEditorPageOptions options;
    options.ai.container = &container;
    options.ai.landed = &landed;
    const auto id = createNote("Plan\nFirst step");
    auto& page = open(id, std::move(options));
    auto offers = container.notifier(ai::aiThoughtEditProposalProvider);
    ai::AiThoughtEditOffer offer;
    offer.id = "edit-1";
    offer.thoughtId = id;
    offer.operation = ai::AiThoughtEditOperation::append;
    offer.text = "Second step";
    offers->add(offer);
    offers->requestApply("edit-1");
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return page.state().document().size() == 2; }, 3000));
    const std::string added = page.state().document().at(1)->id;
    EXPECT_EQ(blockPlainText(*page.state().document().at(1)), "Second step");

    // Arrived now: invisible until the wave begins.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return view().landedLooks().contains(added); }, 3000));
    EXPECT_EQ(design::alphaOf(view().landedLooks().at(added).color), 0);
    micros = 300'000;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            const auto& looks = view().landedLooks();
            return looks.contains(added) && design::alphaOf(looks.at(added).color) > 0;
        },
        3000));
    auto tag = view().get_buffer()->get_tag_table()->lookup("kv-ai-landed-" + added);
    ASSERT_TRUE(tag);
    // Settled: the look and its tag are gone, the text keeps its own style.
    micros = 5'000'000;
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return view().landedLooks().empty(); }, 3000));
    EXPECT_FALSE(view().get_buffer()->get_tag_table()->lookup("kv-ai-landed-" + added));
    EXPECT_TRUE(landed.blocksFor(id).empty());  // expired blocks are pruned
    advance(std::chrono::milliseconds(300));
    EXPECT_NE(row(id).body.find("Second step"), std::string::npos);

    // With animations off the text never hides or waves.
    Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
    micros = 0;
    offer.id = "edit-2";
    offer.text = "Third step";
    offers->add(offer);
    offers->requestApply("edit-2");
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return page.state().document().size() == 3; }, 3000));
    gtk_test::pump(100);
    EXPECT_TRUE(view().landedLooks().empty());
}

}  // namespace
}  // namespace kestrova::thought_editor::view
