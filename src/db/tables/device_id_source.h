// The sources that table helpers take instead of reaching into other services: this device's id
// (read through the device identity service, which caches it per database) and new random
// version 4 UUIDs for sync ids. Tests pass fixed values.
#pragma once

#include <functional>
#include <string>

#include "core/async/task.h"

namespace kestrova::db {

using DeviceIdSource = std::function<Task<std::string>()>;
using UuidSource = std::function<std::string()>;

}  // namespace kestrova::db
