/*
 * Runs the list, view and manage calls of the skill tools against a library from the shared skill
 * fixture and compares names, result texts and error codes. The two fixture helpers wait for each
 * call and pass callbacks that append to managed and viewed. A test reads those vectors to see
 * which calls were reported, and in what order, besides what was returned. Both vectors grow
 * through one test and start empty in the next, because GoogleTest builds a new fixture object for
 * each test.
 */
#include "features/ai/harness/skills/ai_skill_tools.h"
#include "skill_fixture.h"

namespace kestrova::ai::testing {
namespace {

class SkillToolsTest : public SkillTest {
  protected:
    // Each reported change is stored as "action name", for example "create w", so one vector holds
    // both the kind and the order of the changes.
    Json manage(Json args) {
        return wait(AiSkillTools::manage(library, std::move(args),
                                         [this](const std::string& a, const std::string& n) {
                                             managed.push_back(a + " " + n);
                                         }));
    }
    Json view(Json args) {
        return wait(AiSkillTools::view(library, std::move(args),
                                       [this](const std::string& n) { viewed.push_back(n); }));
    }
    std::shared_ptr<AiSkillLibrary> library = libraryOf(SensitiveSide::normal);
    std::vector<std::string> managed;
    std::vector<std::string> viewed;
};

TEST_F(SkillToolsTest, DefinitionsFollowTheManageFlag) {
    auto names = [](const std::vector<AiFunctionEntry>& entries) {
        std::vector<std::string> out;
        for (const auto& e : entries)
            out.push_back(e.first.name);
        return out;
    };
    EXPECT_EQ(names(AiSkillTools::functions(library)),
              (std::vector<std::string>{"skills_list", "skill_view", "skill_manage"}));
    AiSkillToolOptions reading;
    reading.manage = false;
    const auto entries = AiSkillTools::functions(library, reading);
    EXPECT_EQ(names(entries), (std::vector<std::string>{"skills_list", "skill_view"}));
    EXPECT_EQ(entries[1].first.maxResultCharacters, 110000);
    AiFunctionRegistry registry(AiSkillTools::functions(library));  // names are valid
}

TEST_F(SkillToolsTest, ListAndView) {
    EXPECT_EQ(wait(AiSkillTools::list(library))["result"], "tidy-notes: Use when testing.");
    // The leading space, the slash and the letter case are ignored in the lookup, and the answer
    // carries the stored name. This local also hides the fixture's flag of the same name, which
    // ManageCodes sets.
    Json shown = view({{"name", " /TIDY-Notes"}});
    EXPECT_EQ(shown["name"], "tidy-notes");
    EXPECT_EQ(shown["linked_files"], Json::array({"references/style.md"}));
    EXPECT_EQ(viewed, std::vector<std::string>{"tidy-notes"});
    // Asking for SKILL.md by path gives the same text as asking for the skill itself and also
    // counts as a view, so it adds the second entry to viewed.
    EXPECT_EQ(view({{"name", "tidy-notes"}, {"file_path", "SKILL.md"}})["result"], shown["result"]);
    // Comparing the dumped text pins the order of the keys as well as their values. The spaces
    // around the path are trimmed before the lookup.
    EXPECT_EQ(
        view({{"name", "tidy-notes"}, {"file_path", " references/style.md "}}).dump(),
        R"({"ok":true,"name":"tidy-notes","file_path":"references/style.md","result":"Short titles."})");
    EXPECT_EQ(viewed.size(), 2u);  // the file read does not count as loading the skill
    EXPECT_EQ(
        view({{"name", "tidy-notes"}, {"file_path", "references/x.md"}}).dump(),
        R"({"ok":false,"code":"file_not_found","recoverable":true,"result":"\"tidy-notes\" has no file \"references/x.md\". Its files: references/style.md."})");
    EXPECT_EQ(
        view({{"name", "messy-notes"}})["result"],
        "There is no skill named \"messy-notes\". Closest: tidy-notes. Use skills_list to see "
        "the skills.");
    // With no similar name the "Closest" sentence is left out entirely.
    EXPECT_EQ(view({{"name", "zebra"}})["result"],
              "There is no skill named \"zebra\". Use skills_list to see the skills.");
    // The start of a name is not enough to open a skill; it only leads to a suggestion.
    EXPECT_EQ(view({{"name", "tidy"}})["result"],
              "There is no skill named \"tidy\". Closest: tidy-notes. Use skills_list to see the "
              "skills.");
}

TEST_F(SkillToolsTest, ManageCodes) {
    struct Case {
        Json args;
        std::string code;
    };
    // No skill "x" is set up here, yet the rows that lack an argument get a missing_ code, so
    // arguments are checked before the skill is looked up. In the last row the content is present
    // but empty: that passes the argument check and is refused later as skill_rejected.
    const std::vector<Case> cases = {
        {{{"action", "create"}, {"name", "x"}}, "missing_content"},
        {{{"action", "edit"}, {"name", "x"}}, "missing_content"},
        {{{"action", "append"}, {"name", "x"}}, "missing_content"},
        {{{"action", "patch"}, {"name", "x"}, {"old_string", "a"}}, "missing_strings"},
        {{{"action", "write_file"}, {"name", "x"}, {"file_path", "references/a"}}, "missing_file"},
        {{{"action", "remove_file"}, {"name", "x"}}, "missing_file"},
        {{{"action", "rename"}, {"name", "x"}}, "invalid_action"},
        {{{"name", "x"}}, "invalid_action"},
        {{{"action", "delete"}, {"name", "tidy-notes"}}, "skill_rejected"},
        {{{"action", "append"}, {"name", "nope"}, {"content", ""}}, "skill_rejected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.dump());
        const Json result = manage(c.args);
        EXPECT_EQ(result["ok"], false);
        EXPECT_EQ(result["code"], c.code);
        EXPECT_EQ(result["recoverable"], true);
    }
    // A refused call must not reach the callback, so ten refusals leave the vector empty.
    EXPECT_TRUE(managed.empty());
    EXPECT_EQ(manage({{"action", "delete"}, {"name", "tidy-notes"}})["result"],
              "\"tidy-notes\" is a built-in skill and cannot be deleted. Add to it with action "
              "\"append\" instead.");

    EXPECT_EQ(manage({{"action", "create"},
                      {"name", " /W "},
                      {"content", skillText("w", "", "keep this gone")}})
                  .dump(),
              R"({"ok":true,"result":"Skill \"w\" was created."})");
    // An empty new_string is a valid value that deletes the match: "keep this gone" without " this
    // gone" leaves "keep", which the next check finds right after the front matter.
    EXPECT_EQ(manage({{"action", "patch"},
                      {"name", "w"},
                      {"old_string", " this gone"},
                      {"new_string", ""}})["ok"],
              true);
    EXPECT_TRUE(find(*library, "w")->content.ends_with("---\nkeep"));
    EXPECT_EQ(managed, (std::vector<std::string>{"create w", "patch w"}));

    // The flag is set before the sensitive library is made. Changes through that side are answered
    // with read_only, and the callback may be null here because a refused call reports nothing.
    shown = true;
    auto sensitive = libraryOf(SensitiveSide::sensitive);
    const Json refused = wait(AiSkillTools::manage(
        sensitive, {{"action", "append"}, {"name", "w"}, {"content", "more"}}, nullptr));
    EXPECT_EQ(refused["code"], "read_only");
}

}  // namespace
}  // namespace kestrova::ai::testing
