/*
 * Checks KestrovaProject's default paths, the environment variable that overrides the library
 * path, and the ownership of the argument vector. The tests change the process environment and
 * remove the variable again at the end.
 */
#include "engine/project.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Reads the link to the running binary, so the result does not depend on the working directory.
// The returned string is copied from dir before g_autofree releases it.
std::string executableDir() {
    g_autofree gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
    g_autofree gchar* dir = g_path_get_dirname(exe);
    return dir;
}

TEST(EngineProject, DefaultLocationsAreBesideTheExecutableUnlessTheEnvironmentNamesALibrary) {
    // Drops a value inherited from the caller's environment, which would hide the default.
    g_unsetenv(KESTROVA_APP_LIBRARY_ENV);
    {
        g_autoptr(KestrovaProject) project = kestrova_project_new();
        EXPECT_EQ(std::string(kestrova_project_get_app_library_path(project)),
                  executableDir() + "/lib/libmindcore.so");
        EXPECT_EQ(std::string(kestrova_project_get_assets_path(project)),
                  executableDir() + "/assets");
    }
    g_setenv(KESTROVA_APP_LIBRARY_ENV, "/opt/other/libapp.so", TRUE);
    {
        g_autoptr(KestrovaProject) project = kestrova_project_new();
        EXPECT_STREQ(kestrova_project_get_app_library_path(project), "/opt/other/libapp.so");
    }
    // An empty value is no override.
    g_setenv(KESTROVA_APP_LIBRARY_ENV, "", TRUE);
    {
        g_autoptr(KestrovaProject) project = kestrova_project_new();
        EXPECT_EQ(std::string(kestrova_project_get_app_library_path(project)),
                  executableDir() + "/lib/libmindcore.so");
    }
    g_unsetenv(KESTROVA_APP_LIBRARY_ENV);
}

TEST(EngineProject, KeepsItsOwnCopyOfTheArguments) {
    g_autoptr(KestrovaProject) project = kestrova_project_new();
    ASSERT_NE(kestrova_project_get_entrypoint_arguments(project), nullptr);
    EXPECT_EQ(g_strv_length(kestrova_project_get_entrypoint_arguments(project)), 0u);

    // The trailing separator yields a third, empty argument: "--foo", "-x", "".
    gchar** args = g_strsplit("--foo|-x|", "|", -1);
    kestrova_project_set_entrypoint_arguments(project, args);
    // Freed before the project is read, so the checks below can only pass on a deep copy.
    g_strfreev(args);
    gchar** stored = kestrova_project_get_entrypoint_arguments(project);
    ASSERT_EQ(g_strv_length(stored), 3u);
    EXPECT_STREQ(stored[0], "--foo");
    EXPECT_STREQ(stored[1], "-x");
    EXPECT_STREQ(stored[2], "");

    // Passing the project's own values back must not read freed memory.
    kestrova_project_set_entrypoint_arguments(project, stored);
    // Fetched anew, because the set call may have replaced the vector that stored points to.
    EXPECT_STREQ(kestrova_project_get_entrypoint_arguments(project)[0], "--foo");
    kestrova_project_set_app_library_path(project, kestrova_project_get_app_library_path(project));
    kestrova_project_set_entrypoint_arguments(project, nullptr);
    // Null clears the arguments, but the getter still returns an empty vector.
    EXPECT_EQ(g_strv_length(kestrova_project_get_entrypoint_arguments(project)), 0u);
}

}  // namespace
