/*
 * Tests the JSON read helpers on literal texts, then scans the project's sources to see that they
 * are the way in. The first two tests compare what the readers return, report or throw with fixed
 * expectations. The last walks the source folders and hands the content of each C++ file to a text
 * search, which is first tried on four sample strings. The tests share no state, so they can run
 * in any order.
 */
#include "core/json/json_reader.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kestrova {
namespace {

// The depth must not be negative: the cast to an unsigned size would turn it into a huge count.
// For example, nested('[', ']', 2) gives "[[]]".
std::string nested(char open, char close, int depth, const std::string& inner = "") {
    return std::string(static_cast<std::size_t>(depth), open) + inner +
           std::string(static_cast<std::size_t>(depth), close);
}

TEST(JsonReader, ReadsUpToTheBoundAndRefusesPastIt) {
    struct Row {
        std::string text;
        // Empty when the text must parse, otherwise the exact reason the readers must give.
        std::optional<JsonReadFailure> failure;
    };
    const std::vector<Row> rows = {
        {R"({"a":[1,{"b":null}],"c":"x"})", std::nullopt},
        {nested('[', ']', kMaxJsonDepth), std::nullopt},
        {nested('[', ']', kMaxJsonDepth + 1), JsonReadFailure::tooDeep},
        {nested('[', ']', 100000), JsonReadFailure::tooDeep},
        // Unbalanced: the bound stops it before the text would be found malformed.
        {std::string(100000, '['), JsonReadFailure::tooDeep},
        {[] {
             std::string deep;
             // The closing braces match the opening ones, so depth is the sole ground for refusing
             // this text.
             for (int i = 0; i < 20000; ++i) {
                 deep += "{\"k\":";
             }
             return deep + "1" + std::string(20000, '}');
         }(),
         JsonReadFailure::tooDeep},
        {"", JsonReadFailure::malformed},
        {"[1,", JsonReadFailure::malformed},
        {"{\"a\":1} trailing", JsonReadFailure::malformed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.substr(0, 40));
        // Compared for refused rows alone. A tooDeep row passes only if the reader overwrites this
        // starting value.
        JsonReadFailure failure = JsonReadFailure::malformed;
        const auto value = tryReadJson<nlohmann::ordered_json>(row.text, &failure);
        EXPECT_EQ(value.has_value(), !row.failure.has_value());
        if (row.failure) {
            EXPECT_EQ(failure, *row.failure);
            // The discarding and throwing forms must refuse the same text, here with the
            // key-sorting value type instead of the ordered one.
            EXPECT_TRUE(readJsonOrDiscarded<nlohmann::json>(row.text).is_discarded());
            try {
                readJson<nlohmann::json>(row.text);
                // Reached only when nothing was thrown. It is a non-fatal failure, so the
                // remaining rows still run.
                ADD_FAILURE() << "no error";
            } catch (const JsonReadError& error) {
                EXPECT_EQ(error.failure(), *row.failure);
            }
        }
    }
}

TEST(JsonReader, KeepsKeyOrderAndValues) {
    const auto value = readJson<nlohmann::ordered_json>(R"({"z":1,"a":[true,"t",2.5]})");
    // A type that sorts its keys would write "a" before "z" here.
    EXPECT_EQ(value.dump(), R"({"z":1,"a":[true,"t",2.5]})");
    EXPECT_EQ(jsonReadFailureMessage(JsonReadFailure::tooDeep),
              "JSON nested deeper than 512 levels");
}

// Whether the text calls `<something json>::parse(` (spaces allowed around "::").
bool callsParserDirectly(const std::string& text) {
    for (std::size_t at = text.find("parse"); at != std::string::npos;
         at = text.find("parse", at + 1)) {
        // Steps over the five letters of "parse". Requiring "(" next, after optional spaces, drops
        // longer names such as "parser".
        std::size_t after = at + 5;
        while (after < text.size() && text[after] == ' ') {
            ++after;
        }
        if (after >= text.size() || text[after] != '(') {
            continue;
        }
        std::size_t before = at;
        while (before > 0 && text[before - 1] == ' ') {
            --before;
        }
        // The size test comes first because before - 2 would wrap around near the start of the
        // text. A member call such as "parser.parse()" ends here.
        if (before < 2 || text.compare(before - 2, 2, "::") != 0) {
            continue;
        }
        std::size_t end = before - 2;
        while (end > 0 && text[end - 1] == ' ') {
            --end;
        }
        // Collects the qualified name backwards: "db::Json :: parse (text)" yields "db::Json",
        // which is lowercased and matches by its last four letters.
        std::size_t start = end;
        while (start > 0 && (std::isalnum(static_cast<unsigned char>(text[start - 1])) ||
                             text[start - 1] == '_' || text[start - 1] == ':')) {
            --start;
        }
        std::string owner = text.substr(start, end - start);
        for (char& c : owner) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        // The type is a JSON value type (`json`, `Json`, `nlohmann::ordered_json`), not a class
        // that merely has JSON in its name and a parse of its own.
        if (owner.size() >= 4 && owner.compare(owner.size() - 4, 4, "json") == 0) {
            return true;
        }
    }
    return false;
}

// Every reader of outside JSON goes through this helper: a direct call of nlohmann's parser
// brings back the unbounded, copying path that crashed on deep input.
TEST(JsonReader, NoOtherCodeCallsTheParserDirectly) {
    const std::filesystem::path root = KESTROVA_SOURCE_DIR;
    // A search that never matched would leave the offender list empty and pass, so it has to prove
    // itself on known texts first.
    EXPECT_TRUE(callsParserDirectly("x = nlohmann::ordered_json::parse(text);"));
    EXPECT_TRUE(callsParserDirectly("db::Json :: parse (text)"));
    EXPECT_FALSE(callsParserDirectly("Fraction::parse(text); parser.parse();"));
    EXPECT_FALSE(callsParserDirectly("JsonCallSyntax::parse(body)"));
    std::vector<std::string> offenders;
    for (const char* folder : {"src", "tools", "engine", "launcher", "plugins", "fuzz", "bench"}) {
        // Iterating over a missing folder would throw.
        if (!std::filesystem::exists(root / folder)) {
            continue;
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".hpp")) {
                continue;
            }
            // The parser itself, and the fuzzer that holds it to the library's own parse.
            if (entry.path().parent_path() == root / "src/core/json" ||
                entry.path().parent_path() == root / "fuzz/json_text") {
                // The comparison is with the direct parent, so files in subfolders of these two
                // are still searched.
                continue;
            }
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            if (callsParserDirectly(text.str())) {
                offenders.push_back(std::filesystem::relative(entry.path(), root).string());
            }
        }
    }
    EXPECT_TRUE(offenders.empty())
        << "read JSON with core/json/json_reader.h in: " << ::testing::PrintToString(offenders);
}

}  // namespace
}  // namespace kestrova
