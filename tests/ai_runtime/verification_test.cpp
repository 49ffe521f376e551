/*
 * Runs model file verification against small real files: the size is compared before the digest, a
 * marker file stays until a check succeeds, and deletion copes with partly present files. The
 * coroutines are run to completion one at a time, so each step has finished before the next looks
 * at the disk.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/async/run_until_complete.h"
#include "features/ai/runtime/install/model_file_verification.h"
#include "features/ai/runtime/models/local_model_failures.h"
#include "support/temp_dir.h"

namespace kestrova::ai {
namespace {
namespace fs = std::filesystem;

// sha256 of "abc".
constexpr const char* kAbcDigest =
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

void writeFile(const fs::path& path, const std::string& content) {
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before a check reads them. An existing file is overwritten.
    std::ofstream(path, std::ios::binary) << content;
}

// Turns the exception into a value: nullopt means the file passed. Other exception types go
// through and fail the test.
std::optional<ModelFileVerificationProblem> problemOf(const fs::path& path, std::string digest,
                                                      std::int64_t size) {
    try {
        runUntilComplete(verifyModelFile(path, "Orvel", std::move(digest), size));
        return std::nullopt;
    } catch (const ModelFileVerificationException& failure) {
        EXPECT_STREQ(failure.what(), "Model file verification failed: Orvel");
        return failure.problem;
    }
}

TEST(ModelFileVerification, SizeFirstThenExactDigest) {
    kestrova::testing::TempDir dir;
    const fs::path model = dir.path() / "m.gguf";
    using P = ModelFileVerificationProblem;
    EXPECT_EQ(problemOf(model, kAbcDigest, 3), P::incomplete);  // no file
    writeFile(model, "abc");
    // The file holds 3 bytes and the digest is right, so expecting 2 or 4 shows that the size
    // alone decides.
    EXPECT_EQ(problemOf(model, kAbcDigest, 2), P::incomplete);
    EXPECT_EQ(problemOf(model, kAbcDigest, 4), P::incomplete);
    std::string upper = kAbcDigest;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // The same digest in upper case is refused: the comparison is exact and the expected digest
    // must be in lower case.
    EXPECT_EQ(problemOf(model, upper, 3), P::checksumMismatch);
    EXPECT_EQ(sha256OfFile(model), kAbcDigest);
}

TEST(ModelFileVerification, MarkerStaysUntilVerified) {
    kestrova::testing::TempDir dir;
    const fs::path model = dir.path() / "nested" / "folder" / "m.gguf";
    // The nested folders do not exist yet; writing the marker has to create them, and the model
    // file written below relies on that.
    runUntilComplete(writeVerificationPendingMarker(model));
    // A second write must leave the same single line, not append to it.
    runUntilComplete(writeVerificationPendingMarker(model));
    const fs::path marker = verificationPendingMarker(model);
    std::ifstream in(marker, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "pending\n");

    // Has the right length but other content, so the digest check is what fails, and the marker
    // must survive that.
    writeFile(model, "abd");
    EXPECT_TRUE(problemOf(model, kAbcDigest, 3));
    EXPECT_TRUE(fs::exists(marker));
    writeFile(model, "abc");
    EXPECT_FALSE(problemOf(model, kAbcDigest, 3));
    EXPECT_FALSE(fs::exists(marker));
    runUntilComplete(clearVerificationPendingMarker(model));  // already gone: no error
}

TEST(ModelFileVerification, DeleteRemovesWhateverIsThere) {
    kestrova::testing::TempDir dir;
    const fs::path model = dir.path() / "m.gguf";
    // There is a partial file but no model file, and deletion must accept that.
    writeFile(fs::path(model.string() + ".part"), "ab");
    runUntilComplete(deleteLlamaModelFiles(model));
    EXPECT_FALSE(fs::exists(model.string() + ".part"));
    writeFile(model, "abc");
    runUntilComplete(deleteLlamaModelFiles(model));
    EXPECT_FALSE(fs::exists(model));
}

}  // namespace
}  // namespace kestrova::ai
