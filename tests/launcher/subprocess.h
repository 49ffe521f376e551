// Runs a program as a child process with extra environment, a time limit and captured output.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kestrova::testing {

struct ProcessResult {
    bool exited = false;  // false when killed at the time limit or by a signal
    int status = -1;      // exit status when `exited`
    std::string output;   // standard output and error together
};

class ChildProcess {
  public:
    // Starts `argv` (argv[0] is the program path) with the current environment plus `env`;
    // standard output goes to `outputFile`, standard error to `errorFile` (or, when that is
    // empty, to `outputFile` too).
    ChildProcess(const std::vector<std::string>& argv,
                 const std::map<std::string, std::string>& env, std::filesystem::path outputFile,
                 const std::filesystem::path& errorFile = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Waits up to `timeout`; kills the child when it is still running then.
    ProcessResult wait(std::chrono::milliseconds timeout);
    bool running();

  private:
    int pid_ = -1;
    std::filesystem::path outputFile_;
    bool reaped_ = false;
    int rawStatus_ = 0;
};

// Starts and waits in one go.
ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env,
                         const std::filesystem::path& outputFile,
                         std::chrono::milliseconds timeout);

}  // namespace kestrova::testing
