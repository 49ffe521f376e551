// Everything under src/ links into one library, so a type name may be defined once per namespace:
// two different definitions of one name compile and link silently and then behave by whichever
// the linker kept (one equality operator for two layouts, enumerators read in the wrong order).
#include <gtest/gtest.h>
#include "support/test_paths.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace kestrova {
namespace {

struct TypeDefinition {
    std::string name;  // namespace-qualified
    int line = 0;
};

// The types a file defines at namespace scope, outside anonymous namespaces. Declarations,
// members defined out of their class (`struct A::B {`) and specializations are not definitions
// of a new name. Relies on the formatter's closing comments (`}  // namespace x`).
std::vector<TypeDefinition> typeDefinitions(const std::string& text) {
    static const std::regex opening(R"(^\s*namespace\s*([A-Za-z0-9_:]*)\s*\{)");
    static const std::regex closing(R"(^\}\s*//\s*namespace)");
    static const std::regex type(
        R"(^(?:struct|class|union|enum(?:\s+class|\s+struct)?)\s+(?:\[\[[^\]]*\]\]\s*)?([A-Za-z_]\w*)\s*(.*)$)");
    std::vector<TypeDefinition> found;
    std::vector<std::string> scopes;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // Test code compiles without optimisation, where std::regex is slow: each pattern runs only
    // on the lines that can match it (the tree has about 200,000).
    const auto startsWithType = [](const std::string& l) {
        return l.starts_with("struct") || l.starts_with("class") || l.starts_with("union") ||
               l.starts_with("enum");
    };
    while (std::getline(lines, line)) {
        ++number;
        std::smatch m;
        if (line.find("namespace") != std::string::npos && std::regex_search(line, m, opening)) {
            scopes.push_back(m[1].matched && m[1].length() > 0 ? m[1].str() : "");
            continue;
        }
        if (line.starts_with('}') && std::regex_search(line, closing)) {
            if (!scopes.empty()) {
                scopes.pop_back();
            }
            continue;
        }
        if (!startsWithType(line) || !std::regex_match(line, m, type)) {
            continue;
        }
        const std::string rest = m[2].str();
        if (rest.starts_with(";") || rest.starts_with("::") || rest.starts_with("<")) {
            continue;
        }
        std::string qualified;
        bool anonymous = false;
        for (const auto& scope : scopes) {
            anonymous = anonymous || scope.empty();
            qualified += scope + "::";
        }
        if (!anonymous) {
            found.push_back({qualified + m[1].str(), number});
        }
    }
    return found;
}

TEST(OneDefinition, ReadsOnlyNewNamesAtNamespaceScope) {
    const std::string sample = R"(namespace a::b {
class Forward;
enum class Evidence { unrated, supported };
struct Outer {
    struct Inner {};
};
struct Outer::Later {};
template <>
struct Traits<int> {};
namespace {
struct Local {};
}  // namespace
}  // namespace a::b
struct Global final : Base {};
)";
    const auto found = typeDefinitions(sample);
    std::vector<std::string> names;
    for (const auto& definition : found) {
        names.push_back(definition.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a::b::Evidence", "a::b::Outer", "Global"}));
    EXPECT_EQ(found[1].line, 4);
}

TEST(OneDefinition, NoTypeIsDefinedTwiceInOneNamespace) {
    const std::filesystem::path root = std::filesystem::path(KESTROVA_SOURCE_DIR) / "src";
    std::map<std::string, std::vector<std::string>> places;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) {
            continue;
        }
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const auto file = std::filesystem::relative(entry.path(), root).string();
        for (const auto& definition : typeDefinitions(text.str())) {
            places[definition.name].push_back(file + ":" + std::to_string(definition.line));
        }
    }
    std::vector<std::string> twice;
    for (const auto& [name, at] : places) {
        if (at.size() > 1) {
            twice.push_back(name + " " + ::testing::PrintToString(at));
        }
    }
    EXPECT_TRUE(twice.empty()) << "defined more than once: " << ::testing::PrintToString(twice);
}

}  // namespace
}  // namespace kestrova
