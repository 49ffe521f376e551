// An insight's text after one of its numbered sources is deleted: the removed citation goes, the
// later ones move down by one, in whichever stored form leads.
#include "features/home_screen/services/insight_citation_cleanup.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "features/home_screen/providers/thoughts_repository.h"
#include "notes_test_support.h"

namespace kestrova::notes {
namespace {

using Json = nlohmann::ordered_json;
using testing::openTestDatabase;
using testing::wait;

const CitationRenumber kDropTwo{{2, std::nullopt}, {3, 2}};

Json citation(int n, Json extra = Json::object()) {
    extra["link"] = "kestro-citation:" + std::to_string(n);
    return {{"insert", "[" + std::to_string(n) + "]"}, {"attributes", extra}};
}

TEST(InsightCitationCleanup, PlainTextPass) {
    EXPECT_EQ(renumberCitationsInText("see [2] and [3]", kDropTwo), "see and [2]");
    EXPECT_EQ(renumberCitationsInText("[1] [2x] [20]", kDropTwo), "[1] [2x] [20]");
}

TEST(InsightCitationCleanup, BodyJsonPass) {
    const Json ops = Json::array(
        {Json{{"insert", "a "}}, citation(2), Json{{"insert", " "}}, citation(3, {{"bold", true}}),
         Json{{"insert", "typed [3]"}, {"attributes", {{"link", "kestro-citation:7"}}}},
         Json{{"insert", "\n"}}});
    const auto out = renumberCitationsInBodyJson(Json{{"ops", ops}}.dump(), kDropTwo);
    ASSERT_TRUE(out.has_value());
    const Json expected =
        Json::array({Json{{"insert", "a"}}, Json{{"insert", " "}}, citation(2, {{"bold", true}}),
                     Json{{"insert", "typed [2]"}, {"attributes", {{"link", "kestro-citation:7"}}}},
                     Json{{"insert", "\n"}}});
    EXPECT_EQ(Json::parse(*out)["ops"], expected);

    // An op holding only the space before the removed citation goes with it.
    const Json lone = Json::array({Json{{"insert", " "}}, citation(2)});
    EXPECT_EQ(Json::parse(*renumberCitationsInBodyJson(lone.dump(), kDropTwo)), Json::array());
    EXPECT_EQ(renumberCitationsInBodyJson("[{\"insert\":\"x\"}]", kDropTwo),
              "[{\"insert\":\"x\"}]");
    EXPECT_FALSE(renumberCitationsInBodyJson("{\"ops\":", kDropTwo).has_value());

    db::Thought unchanged;
    unchanged.bodyJson = R"({"ops":[{"insert":"nothing cited\n"}]})";
    EXPECT_FALSE(buildInsightBodyCleanup(unchanged, kDropTwo).has_value());
}

TEST(InsightCitationCleanup, DeletingASourceRewritesTheInsight) {
    auto db = openTestDatabase();
    ThoughtsRepository repo(*db);
    const auto insight = wait(repo.create("Insight", {.body = "Claims [1] and [2]."}));
    const auto first = wait(repo.create("first"));
    const auto second = wait(repo.create("second"));
    const auto sql = [&](const std::string& statement, std::vector<db::SqlValue> args) {
        wait(db->customUpdate(statement, std::move(args), {{"thoughts"}}));
    };
    sql("UPDATE thoughts SET is_insight = 1, body_json = NULL, body_format = 'markdown', "
        "body_plaintext = 'Claims [1] and [2].' WHERE id = ?",
        {insight});
    sql("UPDATE thoughts SET insight_id = ?, source_citation_number = 1 WHERE id = ?",
        {insight, first});
    sql("UPDATE thoughts SET insight_id = ?, source_citation_number = 2 WHERE id = ?",
        {insight, second});
    const auto before = *wait(repo.getThoughtById(insight));

    wait(repo.deleteThought(first));
    const auto after = *wait(repo.getThoughtById(insight));
    EXPECT_EQ(after.body, "Claims and [1].");
    EXPECT_EQ(after.bodyPlaintext, "Claims and [1].");
    EXPECT_TRUE(after.isInsight);
    EXPECT_EQ(after.version, before.version + 1);
    EXPECT_EQ(wait(repo.getThoughtById(second))->sourceCitationNumber, 1);

    wait(repo.deleteThought(second));  // the last source: the insight stops being one
    const auto last = *wait(repo.getThoughtById(insight));
    EXPECT_FALSE(last.isInsight);
    EXPECT_EQ(last.body, "Claims and.");
}

}  // namespace
}  // namespace kestrova::notes
