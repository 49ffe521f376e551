// The editor's insight-source ports over the insights repository: the dropped source's citation
// number and its ingest mark, on a fresh database.
#include <gtest/gtest.h>

#include "features/thought_editor/state/insight_source_ports.h"
#include "notes/notes_test_support.h"
#include "notes/repositories/thoughts_repository.h"

namespace kestrova::thought_editor {
namespace {

using notes::testing::wait;

TEST(InsightSourcePorts, NumberAndMarkTheDroppedSource) {
    auto db = notes::testing::openTestDatabase();
    notes::ThoughtsRepository notes(*db);
    notes::InsightsRepository insights(*db);
    const auto note = [&](const std::string& title) { return wait(notes.create(title)); };
    auto shared = std::make_shared<notes::InsightsRepository>(*db);
    const auto ports = notes::insightSourcePortsOver(shared);
    const auto insight = note("insight");
    const auto source = note("source");
    wait(insights.promoteToInsight(source, insight));
    EXPECT_EQ(wait(ports.ensureCitationNumber(source)), 1);
    wait(ports.markSourceIngested(source));
    const auto cited = *wait(notes.getThoughtById(source));
    EXPECT_TRUE(cited.ingestedAt.has_value());
    EXPECT_FALSE(cited.sourceQuickAbsorbed);
}

}  // namespace
}  // namespace kestrova::thought_editor
