// kestrova_home_fixture <data dir> [notes] [folders] [files]: writes the fixture database where
// the app looks for it with XDG_DATA_HOME=<data dir> (made absolute), and nowhere else.
#include <charconv>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "home_fixture.h"

namespace {

constexpr std::string_view kUsage =
    "usage: kestrova_home_fixture <data dir> [notes] [folders] [files]\n"
    "Writes a home screen fixture database (500 notes in 40 folders unless counts are given) to\n"
    "<data dir>/app.kestrova/, where the app reads it with XDG_DATA_HOME=<data dir>.\n";

// Returns the exit code for a bad command line, so main can return the call itself; a failed write
// gives 1 instead.
int refuse(std::string_view message) {
    std::cerr << "kestrova_home_fixture: " << message << "\n" << kUsage;
    return 2;
}

// The whole text must be a number that fits an int: "12abc" and "99999999999" are refused. The
// test for negative values is needed because from_chars reads a minus sign for signed types,
// though main already stops "-5" as an unknown option.
std::optional<int> parseCount(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::string> dataDir;
    // An empty entry means the count was not given, which keeps it apart from a typed 0.
    std::optional<int> counts[3];
    int given = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        // A folder named like an option would be a typo's product: "--" lets one through.
        if (arg == "--" && !dataDir && i + 1 < argc) {
            // Takes the next argument as it is, so "-- -data 10" writes 10 notes into the folder
            // "-data". After the data folder, or as the last argument, "--" is refused as an
            // unknown option.
            dataDir = argv[++i];
            continue;
        }
        // A lone "-" gets past this test and can name the data folder; in the place of a count,
        // parseCount refuses it.
        if (arg.size() > 1 && arg.front() == '-') {
            return refuse("unknown option " + std::string(arg));
        }
        if (!dataDir) {
            if (arg.empty()) {
                return refuse("the data folder is empty");
            }
            dataDir = std::string(arg);
            continue;
        }
        // Counts go by position, so a number of files can be given only after notes and folders.
        if (given == 3) {
            return refuse("too many arguments");
        }
        counts[given] = parseCount(arg);
        if (!counts[given]) {
            return refuse("counts must be non-negative whole numbers, not " + std::string(arg));
        }
        ++given;
    }
    if (!dataDir) {
        return refuse("no data folder given");
    }
    kestrova::fixtures::HomeFixtureCounts fixture;
    // Counts left out fall back to 500, 40 and 0, while a typed 0 is kept.
    fixture.notes = counts[0].value_or(fixture.notes);
    fixture.folders = counts[1].value_or(fixture.folders);
    fixture.files = counts[2].value_or(fixture.files);
    try {
        const auto file = kestrova::fixtures::writeHomeFixtureProfile(*dataDir, fixture);
        std::cout << "Wrote " << fixture.notes << " notes in " << fixture.folders << " folders"
                  << (fixture.files > 0 ? " with " + std::to_string(fixture.files) + " files" : "")
                  << " to " << file.string() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "kestrova_home_fixture: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
