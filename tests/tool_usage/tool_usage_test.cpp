// Every program under tools/ and bench/ says how it is used for --help and refuses an option it
// does not know with exit 2, and neither writes anything: a typo must not leave a database or a
// model file named after it. Each program runs with its working folder, home, data folders and
// temporary folder in one empty folder that is looked at afterwards.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

struct ToolRun {
    int exitCode = -1;  // -1: did not end within the bound, or ended by a signal
    std::string out;
    std::string err;
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs `argv` in `sandbox`/work with every user folder inside `sandbox`; its output goes to files
// in `outputs`, outside the sandbox.
ToolRun runIn(const fs::path& sandbox, const fs::path& outputs, std::vector<std::string> argv) {
    std::vector<std::string> env = {
        "HOME=" + (sandbox / "home").string(),
        "XDG_DATA_HOME=" + (sandbox / "home/.local/share").string(),
        "XDG_CONFIG_HOME=" + (sandbox / "home/.config").string(),
        "XDG_CACHE_HOME=" + (sandbox / "home/.cache").string(),
        "XDG_STATE_HOME=" + (sandbox / "home/.local/state").string(),
        "XDG_RUNTIME_DIR=" + (sandbox / "runtime").string(),
        "TMPDIR=" + (sandbox / "tmp").string(),
        "PYTHONDONTWRITEBYTECODE=1",  // else the scripts leave their cache beside their source
    };
    // No DISPLAY and no session bus: --help and a refusal must need neither.
    for (const char* keep :
         {"PATH", "LD_LIBRARY_PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(keep)) {
            env.push_back(std::string(keep) + "=" + value);
        }
    }
    std::vector<char*> envp;
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::vector<char*> argp;
    for (auto& a : argv) {
        argp.push_back(a.data());
    }
    argp.push_back(nullptr);

    const fs::path outFile = outputs / "stdout";
    const fs::path errFile = outputs / "stderr";
    const fs::path work = sandbox / "work";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, work.c_str());
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ToolRun run;
    if (rc != 0) {
        run.err = "could not start " + argv[0];
        return run;
    }
    // A program that ignores its arguments starts serving and never ends: bounded.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (status != -1 && WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
    }
    run.out = readFile(outFile);
    run.err = readFile(errFile);
    return run;
}

// What the sandbox holds beyond its empty folders.
std::vector<std::string> written(const fs::path& sandbox, const std::set<fs::path>& folders) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(sandbox)) {
        if (!folders.contains(entry.path())) {
            found.push_back(fs::relative(entry.path(), sandbox).string());
        }
    }
    return found;
}

struct Program {
    std::string name;                    // as the usage names it
    std::vector<std::string> command;    // what starts it
    std::vector<std::string> validArgs;  // given before the unknown option, where it needs some
};

std::vector<Program> programs() {
    const fs::path bin = fs::path(KESTROVA_BINARY_DIR) / "bin";
    const fs::path tools = fs::path(KESTROVA_SOURCE_DIR) / "tools";
    std::vector<Program> list = {
        {"gguf_gen", {(bin / "gguf_gen").string()}, {"model.gguf"}},
        {"kestrova_home_fixture", {(bin / "kestrova_home_fixture").string()}, {"profile", "10"}},
        {"notifications-standin", {(bin / "notifications-standin").string()}, {}},
        {"standin-backend", {(bin / "standin-backend").string()}, {"--db", "backend.sqlite"}},
        {"standin-ollama", {(bin / "standin-ollama").string()}, {}},
        {"dbgen.py",
         {"python3", (tools / "dbgen/dbgen.py").string()},
         {"--schema-dir", ".", "--out-dir", "gen"}},
        {"ifct2017_to_snapshot.py",
         {"python3", (tools / "nutrition/ifct2017_to_snapshot.py").string()},
         {"in.csv", "out.json.gz", "--date", "2026-01-01"}},
        {"matvaretabellen_to_snapshot.py",
         {"python3", (tools / "nutrition/matvaretabellen_to_snapshot.py").string()},
         {"--foods", "foods.json", "--nutrients", "nutrients.json", "--date", "2026-01-01",
          "out.json.gz"}},
    };
    // The benchmark programs are built by `make bench` only: those that are there.
    std::set<std::string> seen;
    for (const auto& p : list) {
        seen.insert(fs::path(p.command.back()).filename().string());
    }
    for (const auto& entry : fs::directory_iterator(bin)) {
        const std::string name = entry.path().filename().string();
        if (!seen.contains(name) && entry.is_regular_file() &&
            access(entry.path().c_str(), X_OK) == 0) {
            list.push_back({name, {entry.path().string()}, {}});
        }
    }
    return list;
}

TEST(ToolUsage, EveryToolPrintsUsageForHelpAndRefusesAnUnknownOptionWritingNothing) {
    for (const Program& program : programs()) {
        SCOPED_TRACE(program.name);
        struct Case {
            std::vector<std::string> args;
            int exitCode;
        };
        std::vector<std::string> unknown = program.validArgs;
        unknown.push_back("--no-such-option");
        for (const Case& c : {Case{{"--help"}, 0}, Case{unknown, 2}}) {
            SCOPED_TRACE(c.args.back());
            kestrova::testing::TempDir sandbox;
            kestrova::testing::TempDir outputs;
            std::set<fs::path> folders;
            for (const char* folder :
                 {"work", "home", "home/.local", "home/.local/share", "home/.local/state",
                  "home/.config", "home/.cache", "runtime", "tmp"}) {
                fs::create_directories(sandbox.path() / folder);
                folders.insert(sandbox.path() / folder);
            }
            std::vector<std::string> argv = program.command;
            argv.insert(argv.end(), c.args.begin(), c.args.end());
            const ToolRun run = runIn(sandbox.path(), outputs.path(), argv);

            EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
            const std::string& text = c.exitCode == 0 ? run.out : run.err;
            EXPECT_NE(text.find("usage: "), std::string::npos) << text;
            EXPECT_NE(text.find(program.name), std::string::npos) << text;
            if (c.exitCode != 0) {
                EXPECT_NE(run.err.find("--no-such-option"), std::string::npos) << run.err;
            }
            EXPECT_EQ(written(sandbox.path(), folders), std::vector<std::string>{});
        }
    }
}

}  // namespace
