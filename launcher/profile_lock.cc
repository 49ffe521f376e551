#include "profile_lock.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace kestrova::launcher {

std::string profileDirectory() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (dataHome != nullptr && dataHome[0] == '/') {
        base = dataHome;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr && home[0] == '/' ? home : g_get_home_dir()) +
               "/.local/share";
    }
    return base + "/app.kestrova";
}

ProfileLock takeProfileLock(const std::string& folder, std::string* detail) {
    // The descriptors stay open on purpose: closing one would drop the lock.
    static std::mutex mutex;
    static std::map<std::string, int> held;
    std::lock_guard guard(mutex);
    if (held.count(folder) != 0) {
        return ProfileLock::taken;
    }
    const auto fail = [detail](const char* what, int error) {
        if (detail != nullptr) {
            *detail = std::string(what) + ": " + std::strerror(error);
        }
        return ProfileLock::unavailable;
    };
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
        return fail("cannot create the folder", errno);
    }
    const std::string path = folder + "/" + kProfileLockFileName;
    // Close-on-exec: a program started from the app (a browser, a helper) must not keep the
    // profile locked after the app has ended.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return fail("cannot open the lock file", errno);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            return ProfileLock::heldElsewhere;
        }
        return fail("cannot lock the lock file", error);
    }
    // The holder's process id, for whoever looks at the file; the lock itself is what counts.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) {
        (void)!::pwrite(fd, pid.data(), pid.size(), 0);
    }
    held.emplace(folder, fd);
    return ProfileLock::taken;
}

long profileLockHolder(const std::string& folder) {
    gchar* text = nullptr;
    const std::string path = folder + "/" + kProfileLockFileName;
    if (!g_file_get_contents(path.c_str(), &text, nullptr, nullptr)) {
        return 0;
    }
    const long pid = std::strtol(text, nullptr, 10);
    g_free(text);
    return pid > 0 ? pid : 0;
}

}  // namespace kestrova::launcher
