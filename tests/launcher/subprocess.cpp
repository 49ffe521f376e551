/*
 * Starts a program with posix_spawn, its output sent to files, and turns its end into a
 * ProcessResult. The constructor launches the child, running() polls it without blocking, and
 * wait() repeats that poll until the child ends or the deadline passes, then reads the output file
 * back. reaped_ and rawStatus_ carry the waitpid result between these calls, because a child's
 * status can be collected only once.
 */
#include "launcher/subprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace kestrova::testing {

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& env,
                           std::filesystem::path outputFile, const std::filesystem::path& errorFile)
    : outputFile_(std::move(outputFile)) {
    std::map<std::string, std::string> merged;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry(*e);
        auto eq = entry.find('=');
        if (eq != std::string::npos)
            merged[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    // Applied after the inherited variables, so `env` wins: an inherited A=1 with A=2 in `env`
    // reaches the child as A=2 alone.
    for (const auto& [key, value] : env)
        merged[key] = value;
    std::vector<std::string> envStrings;
    for (const auto& [key, value] : merged)
        envStrings.push_back(key + "=" + value);

    // These pointers refer into envStrings, which must be complete before this loop and stay
    // untouched until the spawn.
    std::vector<char*> envp;
    for (auto& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (auto& s : args)
        argp.push_back(s.data());
    argp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (errorFile.empty()) {
        // File actions run in order, so standard output already points at the file here. The
        // duplicate shares its file offset, which keeps the two streams from overwriting each
        // other.
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    // posix_spawn does not search PATH, and it returns the error number instead of setting errno.
    const int rc = posix_spawn(&pid_, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + argv.at(0));
}

ChildProcess::~ChildProcess() {
    if (!reaped_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &rawStatus_, 0);
    }
}

bool ChildProcess::running() {
    if (reaped_)
        return false;
    // WNOHANG gives 0 while the child runs and its pid once it has ended. Later calls must answer
    // from reaped_.
    if (waitpid(pid_, &rawStatus_, WNOHANG) == pid_)
        reaped_ = true;
    return !reaped_;
}

ProcessResult ChildProcess::wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Reached with the child unreaped only after the deadline. The blocking waitpid then collects
    // the SIGKILL, so `exited` is false and `status` is -1.
    if (!reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &rawStatus_, 0);
        reaped_ = true;
    }
    ProcessResult result;
    result.exited = WIFEXITED(rawStatus_);
    result.status = result.exited ? WEXITSTATUS(rawStatus_) : -1;
    std::ifstream in(outputFile_);
    std::stringstream text;
    text << in.rdbuf();
    result.output = text.str();
    return result;
}

ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env,
                         const std::filesystem::path& outputFile,
                         std::chrono::milliseconds timeout) {
    ChildProcess child(argv, env, outputFile);
    return child.wait(timeout);
}

}  // namespace kestrova::testing
