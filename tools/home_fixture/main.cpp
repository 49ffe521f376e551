// kestrova_home_fixture <data dir> [notes] [folders]: writes the fixture database where the app
// looks for it with XDG_DATA_HOME=<data dir>.
#include <cstdlib>
#include <iostream>

#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "db/startup/startup_open.h"
#include "home_fixture.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: kestrova_home_fixture <data dir> [notes] [folders]\n";
        return 2;
    }
    setenv("XDG_DATA_HOME", argv[1], 1);
    kestrova::fixtures::HomeFixtureCounts counts;
    if (argc > 2) {
        counts.notes = std::atoi(argv[2]);
    }
    if (argc > 3) {
        counts.folders = std::atoi(argv[3]);
    }
    auto database = kestrova::db::openDefaultAppDatabase();
    kestrova::fixtures::fillHomeFixture(*database, counts);
    std::cout << "Wrote " << counts.notes << " notes in " << counts.folders << " folders\n";
    return 0;
}
