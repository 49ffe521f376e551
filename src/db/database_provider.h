// The app-wide holder of the one open database. The entry point overrides it with the database
// it opened behind the start-up copy; until then reading it is a programming error. Tests
// override it with their own.
#pragma once

#include <memory>
#include <stdexcept>

#include "core/state/providers.h"
#include "db/app_database.h"

namespace kestrova {

inline const auto databaseProvider = Provider<std::shared_ptr<db::AppDatabase>>(
    [](Ref&) -> std::shared_ptr<db::AppDatabase> {
        throw std::logic_error("databaseProvider read before the app supplied its database");
    },
    {.name = "databaseProvider"});

}  // namespace kestrova
