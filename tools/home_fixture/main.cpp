// kestrova_home_fixture <data dir> [notes] [folders] [files]: writes the fixture database where
// the app looks for it with XDG_DATA_HOME=<data dir> (made absolute), and nowhere else.
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "home_fixture.h"

int main(int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '\0') {
        std::cerr << "usage: kestrova_home_fixture <data dir> [notes] [folders] [files]\n";
        return 2;
    }
    kestrova::fixtures::HomeFixtureCounts counts;
    if (argc > 2) {
        counts.notes = std::atoi(argv[2]);
    }
    if (argc > 3) {
        counts.folders = std::atoi(argv[3]);
    }
    if (argc > 4) {
        counts.files = std::atoi(argv[4]);
    }
    try {
        const auto file = kestrova::fixtures::writeHomeFixtureProfile(argv[1], counts);
        std::cout << "Wrote " << counts.notes << " notes in " << counts.folders << " folders"
                  << (counts.files > 0 ? " with " + std::to_string(counts.files) + " files" : "")
                  << " to " << file.string() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "kestrova_home_fixture: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
