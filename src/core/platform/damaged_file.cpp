/*
 * Renames a damaged file within its own folder, adding a UTC stamp to its name, so the contents
 * stay as they were and nothing is copied.
 */
#include "core/platform/damaged_file.h"

#include <glib.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "core/platform/file_system_error.h"

namespace kestrova {
namespace {

std::string asideName(const std::string& name) {
    GDateTime* now = g_date_time_new_now_utc();
    gchar* stamp = g_date_time_format(now, "%Y%m%dT%H%M%S");
    // The microseconds keep two moves within one second apart, since rename would replace an
    // existing target.
    std::string aside =
        name + ".corrupt-" + stamp + "." + std::to_string(g_date_time_get_microsecond(now)) + "Z";
    g_free(stamp);
    g_date_time_unref(now);
    return aside;
}

}  // namespace

std::filesystem::path moveDamagedFileAside(const std::filesystem::path& file) {
    const std::filesystem::path aside = file.parent_path() / asideName(file.filename().string());
    if (std::rename(file.c_str(), aside.c_str()) != 0) {
        throw FileSystemError(errno, file, "move aside");
    }
    return aside;
}

}  // namespace kestrova
