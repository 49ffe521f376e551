// The start-up self-test: the report in-process for each outcome, and the real runner started
// with the variable set.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "gguf_gen/gguf_writer.h"
#include "kestro_llama/llama_test_support.h"
#include "kestro_llama/self_test.h"
#include "support/temp_dir.h"

// Checks the self-test at two levels. The in-process tests await a report built over a given
// runtime and compare its JSON values and key order. The last test goes through runRunner, which
// hands the model path to a child process in its environment and brings back the exit status and
// standard output; that output is then compared with the report file left beside the model. Tests
// that need files make their own TempDir.
extern char** environ;

namespace kestrova::testing {
namespace {

using llama::buildLlamaSelfTestReport;

// Returns the keys in insertion order, which ordered_json keeps; a plain json object would sort
// them and the order checks would mean nothing.
std::vector<std::string> keys(const nlohmann::ordered_json& json) {
    std::vector<std::string> out;
    for (const auto& item : json.items()) {
        out.push_back(item.key());
    }
    return out;
}

TEST(LlamaSelfTest, ReportsAGenerationFromATinyModel) {
    TempDir dir;
    const auto model = dir.path() / "tiny.gguf";
    gguf::writeTinyLlamaModel(model);
    const auto report = await(buildLlamaSelfTestReport(model.string(), &bundleRuntime()));
    EXPECT_TRUE(report.ok) << report.json.dump();
    // Pins the whole key list, so adding, renaming or moving a key fails here, as would an "error"
    // key on success.
    EXPECT_EQ(keys(report.json),
              (std::vector<std::string>{"model", "available", "backendDirectory", "processors",
                                        "hostThreads", "gpus", "loadMs", "generatedTokens",
                                        "generateMs", "text", "ok"}));
    EXPECT_EQ(report.json["generatedTokens"], 8);
    EXPECT_EQ(report.json["backendDirectory"], kBundleLib.string());
    EXPECT_TRUE(report.json["gpus"].is_array());
    EXPECT_EQ(report.json["ok"], true);
}

TEST(LlamaSelfTest, FailuresEndInTheReport) {
    TempDir dir;
    const auto notModel = dir.path() / "notes.txt";
    // The unnamed stream is destroyed at the end of this statement, so the text is flushed and the
    // file closed before the load reads it.
    std::ofstream(notModel) << "plain text";
    const auto bad = await(buildLlamaSelfTestReport(notModel.string(), &bundleRuntime()));
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.json["error"], "Bad state: llama.cpp could not load " + notModel.string());
    EXPECT_FALSE(bad.json.contains("loadMs"));
    EXPECT_EQ(bad.json["ok"], false);

    // The directory is never created, so this runtime has no library to find. The model is still
    // the unloadable text file, yet the expected error names the library: its absence is reported
    // ahead of any model problem.
    llama::LlamaRuntime missing(dir.path() / "no-lib");
    const auto absent = await(buildLlamaSelfTestReport(notModel.string(), &missing));
    EXPECT_EQ(absent.json["available"], false);
    EXPECT_EQ(absent.json["gpus"], nlohmann::ordered_json::array());
    EXPECT_EQ(absent.json["error"], "llama.cpp is not in this build.");
    EXPECT_EQ(keys(absent.json).back(), "ok");
    // A find result of 0 means the text starts this way, which pins the two-space indentation and
    // "model" as the first key.
    EXPECT_EQ(llama::encodeLlamaSelfTestReport(absent).find("{\n  \"model\": "), 0u);
}

TEST(LlamaSelfTest, AnEmptyVariableMeansANormalStart) {
    ASSERT_EQ(setenv(llama::kLlamaSelfTestVariable, "", 1), 0);
    EXPECT_FALSE(llama::runLlamaSelfTest().has_value());
    unsetenv(llama::kLlamaSelfTestVariable);
    EXPECT_FALSE(llama::runLlamaSelfTest().has_value());
}

// A status of -1 means the runner was not started or did not exit normally, so a crash matches
// neither expected outcome, 0 or 1.
struct RunResult {
    int status = -1;
    std::string out;
};

// Starts the runner with the variable naming `model`; standard output is captured.
RunResult runRunner(const std::string& model, const std::filesystem::path& outFile) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        // An inherited entry is dropped, because with two entries of one name the child might read
        // the old value.
        if (std::string_view(*e).rfind(llama::kLlamaSelfTestVariable, 0) != 0) {
            env.emplace_back(*e);
        }
    }
    env.push_back(std::string(llama::kLlamaSelfTestVariable) + "=" + model);
    std::vector<char*> envp;
    // The pointers refer to the strings' own storage, so env must not grow or change after this
    // loop and must outlive the spawn.
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::string program = KESTROVA_RUNNER_PATH;
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output goes to a file rather than a pipe, so the child cannot block on a full pipe while
    // waitpid waits for it.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    RunResult result;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(outFile);
    std::ostringstream text;
    text << in.rdbuf();
    result.out = text.str();
    return result;
}

TEST(LlamaSelfTest, RunnerPrintsWritesAndExitsWithTheOutcome) {
    if (!std::filesystem::exists(KESTROVA_RUNNER_PATH)) {
        GTEST_SKIP() << "build the runner target to run the program itself";
    }
    TempDir dir;
    const auto model = dir.path() / "tiny.gguf";
    gguf::writeTinyLlamaModel(model);
    const RunResult good = runRunner(model.string(), dir.path() / "good.out");
    EXPECT_EQ(good.status, 0) << good.out;
    ASSERT_FALSE(good.out.empty());
    EXPECT_EQ(good.out.back(), '\n');
    const auto printed = nlohmann::ordered_json::parse(good.out);
    EXPECT_EQ(printed["ok"], true);
    EXPECT_EQ(printed["generatedTokens"], 8);
    std::ifstream written(model.string() + ".selftest.json");
    std::ostringstream file;
    file << written.rdbuf();
    // The file has no final newline of its own: "{...}" in the file is "{...}\n" on standard
    // output.
    EXPECT_EQ(file.str() + "\n", good.out);

    const auto notModel = dir.path() / "notes.txt";
    std::ofstream(notModel) << "plain text";
    const RunResult bad = runRunner(notModel.string(), dir.path() / "bad.out");
    // A failed self-test still prints a parseable report and writes it beside the input, here as
    // notes.txt.selftest.json.
    EXPECT_EQ(bad.status, 1);
    const auto failed = nlohmann::ordered_json::parse(bad.out);
    EXPECT_EQ(failed["ok"], false);
    EXPECT_TRUE(failed.contains("error"));
    EXPECT_TRUE(std::filesystem::exists(notModel.string() + ".selftest.json"));
}

}  // namespace
}  // namespace kestrova::testing
