/*
 * Finds the shipped skill texts among a bundle's asset keys and turns each into a parsed skill
 * with its support files attached. A bundle is just two callbacks, one listing keys and one
 * reading a key, and fromDirectory makes such a pair for a folder. Loading uses nothing but these
 * callbacks, and goes over one key list twice: once for skill texts and, for each that parses,
 * again for the files beside it.
 */
#include "features/ai/harness/skills/ai_built_in_skills.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace kestrova::ai {
namespace {

constexpr std::string_view kPrefix = "assets/ai_skills/";
constexpr std::string_view kSuffix = "/SKILL.md";

}  // namespace

// Each callback holds its own copy of the path, and the folder is not touched until one is called.
AiAssetBundle AiAssetBundle::fromDirectory(std::filesystem::path assetsRoot) {
    AiAssetBundle bundle;
    bundle.keys = [assetsRoot] {
        std::vector<std::string> keys;
        std::error_code error;
        if (!std::filesystem::is_directory(assetsRoot, error)) {
            return keys;
        }
        // The error_code forms end the walk on a failure, and the keys found up to then are still
        // returned.
        for (auto it = std::filesystem::recursive_directory_iterator(assetsRoot, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            if (it->is_regular_file(error)) {
                keys.push_back("assets/" +
                               std::filesystem::relative(it->path(), assetsRoot).generic_string());
            }
        }
        // Directory iteration has no specified order, so sorting gives the skills a steady one.
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    bundle.read = [assetsRoot](const std::string& key) -> std::optional<std::string> {
        if (key.rfind("assets/", 0) != 0 || key.find("..") != std::string::npos) {
            return std::nullopt;
        }
        // Drops the 7 characters of "assets/" that the key listing put in front.
        std::ifstream in(assetsRoot / key.substr(7), std::ios::binary);
        if (!in) {
            return std::nullopt;
        }
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    return bundle;
}

std::vector<AiSkill> AiBuiltInSkills::load(
    const AiAssetBundle& bundle, const std::function<void(const std::string&)>& diagnostic) {
    std::vector<AiSkill> skills;
    const std::vector<std::string> keys = bundle.keys ? bundle.keys() : std::vector<std::string>{};
    for (const auto& key : keys) {
        // The size test is needed because prefix and suffix can share a slash:
        // "assets/ai_skills/SKILL.md" has 25 characters against 17 + 9 = 26, passes both other
        // tests, and would make the length below wrap around.
        if (key.size() <= kPrefix.size() + kSuffix.size() || key.rfind(kPrefix, 0) != 0 ||
            !key.ends_with(kSuffix)) {
            continue;
        }
        const std::string folder =
            key.substr(kPrefix.size(), key.size() - kPrefix.size() - kSuffix.size());
        // A SKILL.md in a deeper folder does not start a skill of its own.
        if (folder.find('/') != std::string::npos) {
            continue;
        }
        // An unreadable file becomes empty text, which the parser refuses, so it is reported like
        // any other bad skill.
        const auto text = bundle.read(key);
        auto parsed = AiSkillParse::parse(text.value_or(""), folder, true);
        if (!parsed.skill) {
            if (diagnostic) {
                diagnostic("AI skill " + key + " was skipped: " + parsed.error);
            }
            continue;
        }
        const std::string filePrefix = std::string(kPrefix) + folder + "/";
        for (const auto& other : keys) {
            if (other == key || other.rfind(filePrefix, 0) != 0) {
                continue;
            }
            const std::string path = other.substr(filePrefix.size());
            // No error means the path is allowed; other files in the folder are left out without a
            // diagnostic.
            if (!supportFilePathError(path)) {
                if (auto file = bundle.read(other)) {
                    parsed.skill->files[path] = *file;
                }
            }
        }
        skills.push_back(std::move(*parsed.skill));
    }
    return skills;
}

}  // namespace kestrova::ai
