/*
 * Checks that a write replaces the whole target with the requested permissions, and that a read
 * tells an absent file from one that cannot be read. The tests work on real folders and list them
 * afterwards, since a leftover temporary file would show up only there. Failures are compared by
 * errno and by the path the caller asked for.
 */
#include "core/platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/platform/temp_folder.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using test_support::TempFolder;

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no defined order, so the names are sorted to compare with fixed
    // lists.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicFileTest, WritesThenReplacesWholeFileLeavingNothingElse) {
    TempFolder folder;
    const fs::path file = folder / "data.json";
    writeFileAtomically(file, "first version, rather long");
    // The length is explicit because a plain literal would end at the nul: 6 characters, the nul
    // and 8 more make 15.
    writeFileAtomically(file, std::string("second\0with nul", 15));

    EXPECT_EQ(readFileIfExists(file), std::string("second\0with nul", 15));
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"data.json"});
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Empty content must still leave a file that reads back as an empty string, not as absent. The
    // new mode also replaces the 0600 of the earlier file.
    writeFileAtomically(file, "", 0644);
    EXPECT_EQ(readFileIfExists(file), std::string());
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST(AtomicFileTest, FailureKeepsErrnoAndPathAndLeavesNoPartialFile) {
    TempFolder folder;
    struct Case {
        const char* name;
        fs::path target;
        int expectedErrno;
    };
    // The folder already holds a folder named like the target: the temporary file is written in
    // full and only the last step (rename) fails, which must still clean up.
    fs::create_directory(folder / "occupied");
    // The entry inside shows that the failed rename left the folder's content alone.
    fs::create_directory(folder / "occupied" / "keep");
    std::ofstream(folder / "plain") << "x";
    const std::vector<Case> cases = {
        {"rename onto a folder", folder / "occupied", EISDIR},
        {"missing folder", folder / "missing" / "file", ENOENT},
        {"parent is a file", folder / "plain" / "file", ENOTDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            writeFileAtomically(c.target, "payload");
            ADD_FAILURE() << "expected a FileSystemError";
        } catch (const FileSystemError& e) {
            EXPECT_EQ(e.errorNumber(), c.expectedErrno);
            // The error names the requested target even when the step that failed worked on a
            // temporary file.
            EXPECT_EQ(e.path(), c.target);
            EXPECT_NE(std::string(e.what()).find(c.target.string()), std::string::npos);
        }
    }
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"occupied", "plain"}));
    EXPECT_EQ(namesIn(folder / "occupied"), std::vector<std::string>{"keep"});
}

TEST(AtomicFileTest, ReadMissingIsAbsentButOtherFailuresThrow) {
    TempFolder folder;
    EXPECT_EQ(readFileIfExists(folder / "nothing"), std::nullopt);
    try {
        // Linux lets a folder be opened for reading and fails the read itself with EISDIR, so an
        // existing path must not be taken for a missing one.
        readFileIfExists(folder.path());
        ADD_FAILURE() << "reading a folder must fail";
    } catch (const FileSystemError& e) {
        EXPECT_EQ(e.errorNumber(), EISDIR);
    }
}

}  // namespace
}  // namespace kestrova
