/*
 * Pins the catalogue of local chat models: its order, which entries are offered, their ratings,
 * download addresses and memory estimates, and the messages shown when a model cannot be used.
 * Most tests look up an entry by id and compare what is derived from it, so changing a catalogue
 * entry can break several of them at once. Two lookups are kept apart: one replaces an unknown id
 * with the default model, the other returns nothing. The hub address test changes the process
 * environment and has to restore it for the tests that follow.
 */
#include <gtest/gtest.h>

#include "features/ai/runtime/models/local_chat_model.h"
#include "features/ai/runtime/models/local_model_failures.h"

namespace kestrova::ai {
namespace {

// The catalogue holds more than is offered: of its nine entries, four reach the user, in catalogue
// order, and each of those must be a GGUF file run by llama.cpp.
TEST(ModelCatalog, NineEntriesInOrderAndTheGgufOnesOffered) {
    const auto catalog = localChatModelCatalog();
    ASSERT_EQ(catalog.size(), 9u);
    EXPECT_EQ(catalog[0].id, "minicpm5-1b");
    EXPECT_EQ(catalog[8].id, "gemma-4-31b");
    std::vector<std::string> offered;
    for (const auto& model : offeredLocalChatModels()) {
        offered.push_back(model.id);
        EXPECT_EQ(model.runtime, LocalModelRuntime::llamaCpp);
        EXPECT_EQ(model.fileType, LocalModelFileType::gguf);
    }
    EXPECT_EQ(offered, (std::vector<std::string>{"minicpm5-1b", "minicpm5-2b", "k2-horizon-3.7b",
                                                 "k2-horizon-7b"}));
    const auto& k2 = catalog[4];
    // Thinking cannot be switched off for this model, so its rating without thinking is simply the
    // default, unrated value.
    EXPECT_FALSE(k2.thinkingOptional);
    EXPECT_EQ(k2.ratingWithoutThinking, AiModelRating{});
    // Only the end of the address is compared, because the host in front can be changed through
    // the environment.
    EXPECT_TRUE(catalog[0].downloadUrl.ends_with(
        "/openbmb/MiniCPM5-1B-GGUF/resolve/3d55fac80935ae6456986ad2384b5cbcc4d6c948/"
        "MiniCPM5-1B-Q8_0.gguf"));
}

// The catalogue's ratings are the harness's own type: the evidence kept by name and the tier the
// turn engine reads come straight from an entry.
TEST(ModelCatalog, RatingsCarryTheirEvidenceAndTier) {
    using E = AiRatingEvidence;
    // Expected ratings of one entry, with and without thinking; the tier and label belong to the
    // rating with thinking.
    struct Case {
        const char* id;
        E evidence;
        E evidenceWithoutThinking;
        AiHarnessTier tier;
        const char* label;
    };
    // The scores lie on both sides of the tier boundary: 19 and 21 are compact, 40 and 50 are
    // standard.
    const std::vector<Case> cases{
        {"minicpm5-1b", E::estimated, E::derived, AiHarnessTier::compact,
         "Intelligence 21 · Compact"},
        {"gemma-4-e2b", E::supported, E::supported, AiHarnessTier::compact,
         "Intelligence 19 · Compact"},
        {"k2-horizon-7b", E::supported, E::unrated, AiHarnessTier::standard,
         "Intelligence 50 · Standard"},
        {"gemma-4-26b-a4b", E::estimated, E::unrated, AiHarnessTier::standard,
         "Intelligence 40 · Standard"},
    };
    for (const auto& c : cases) {
        const auto model = chatModelForId(c.id);
        // An unknown id silently yields the default model, so without this stop a renamed entry
        // would be compared with the wrong ratings.
        ASSERT_EQ(model.id, c.id);
        EXPECT_EQ(model.rating.evidence, c.evidence) << c.id;
        EXPECT_EQ(model.ratingWithoutThinking.evidence, c.evidenceWithoutThinking) << c.id;
        EXPECT_EQ(model.rating.harnessTier(), c.tier) << c.id;
        EXPECT_EQ(model.rating.intelligenceLabel(), c.label) << c.id;
    }
    EXPECT_EQ(AiModelRating{}.evidence, E::unrated);
    // An unrated value has a label of its own instead of a score of zero.
    EXPECT_EQ(chatModelForId("k2-horizon-7b").ratingWithoutThinking.intelligenceLabel(),
              "Intelligence not rated");
}

// Spaces around an id are ignored, and an unknown, absent or blank id gives the default model, so
// the caller gets a usable one in each case.
TEST(ModelCatalog, IdsAreTrimmedAndUnknownIdsFallBack) {
    EXPECT_EQ(chatModelForId(" minicpm5-1b ").id, "minicpm5-1b");
    EXPECT_EQ(chatModelForId("nope").id, "gemma-4-e2b");
    EXPECT_EQ(chatModelForId(std::nullopt).id, "gemma-4-e2b");
    EXPECT_EQ(chatModelForId("   ").id, "gemma-4-e2b");
    // This lookup does not fall back, which lets a caller tell an unknown id from a known one.
    EXPECT_FALSE(localChatModelForId("nope"));
    EXPECT_FALSE(localChatModelForId(std::nullopt));
    EXPECT_EQ(defaultLocalChatModel().displayName, "Gemma 4 E2B");
}

TEST(ModelCatalog, HubAddressComesFromTheEnvironmentWhenSet) {
    ::setenv("KESTROVA_MODEL_HUB_URL", "http://127.0.0.1:9/", 1);
    // The variable must be read when the catalogue is requested; an address kept from an earlier
    // call would fail here. The slash at the end of the base address must not be doubled.
    EXPECT_EQ(localChatModelCatalog()[1].downloadUrl,
              "http://127.0.0.1:9/openbmb/MiniCPM5-2B-GGUF/resolve/"
              "2079a22f3beaa4e306449978533478fe0522f4b3/MiniCPM5-2B-Q8_0.gguf");
    ::unsetenv("KESTROVA_MODEL_HUB_URL");
}

// Units are powers of 1024, and the unit is picked before rounding: one byte below 1 GiB is still
// counted in MB and rounds up to "1024 MB".
TEST(ModelCatalog, ByteTexts) {
    const std::vector<std::pair<std::int64_t, std::string>> cases{
        {2588147712, "2.41 GB"}, {1048576, "1 MB"}, {1073741823, "1024 MB"},
        {1073741824, "1.00 GB"}, {0, "0 MB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(formatModelBytes(bytes), text) << bytes;
    }
    const auto orvel = chatModelForId("minicpm5-1b");
    // The estimate is a fixed part plus 32768 bytes per token of context: 1.25 GiB + 2 GiB = 3.25
    // GiB. The product is 2^31, one more than a 32-bit int can hold, hence the LL suffixes.
    EXPECT_EQ(orvel.estimatedMemoryBytes(65536), 1342177280LL + 65536LL * 32768LL);
    EXPECT_EQ(formatModelBytes(orvel.estimatedMemoryBytes(65536)), "3.25 GB");
}

TEST(ModelFailures, TextForms) {
    const auto orvel = chatModelForId("minicpm5-1b");
    using S = LocalModelIntegrityStatus;
    // The exceptions are temporaries, so the pointer from what() is valid only within its own
    // statement and must not be stored for later.
    EXPECT_STREQ(LocalModelUnavailableException(orvel, S::incomplete).what(),
                 "Orvel has an incomplete download, and no verified smaller on-device option is "
                 "available.");
    EXPECT_STREQ(LocalModelUnavailableException(orvel, S::outdated).what(),
                 "Orvel has a newer build to download, and no verified smaller on-device option "
                 "is available.");
    EXPECT_STREQ(LocalModelDownloadVerificationException(orvel, S::incomplete).what(),
                 "Orvel did not download completely. Retry to download it again.");
    // Only the checksum failure tells the user that the file was removed; the incomplete download
    // above merely asks for a retry.
    EXPECT_STREQ(LocalModelDownloadVerificationException(orvel, S::corrupted).what(),
                 "Orvel did not match its published checksum, so it was removed. Retry to "
                 "download a clean copy.");
    EXPECT_STREQ(LocalModelDoesNotFitException(orvel, "Too big.").what(),
                 "Orvel cannot run on this device. Too big.");
    // This exception takes a plain name instead of a catalogue entry, and its message does not
    // mention the kind of problem.
    EXPECT_STREQ(
        ModelFileVerificationException("Orvel", ModelFileVerificationProblem::incomplete).what(),
        "Model file verification failed: Orvel");
    EXPECT_STREQ(MissingModelChecksumException(orvel).what(), "Orvel has no published checksum.");
}

}  // namespace
}  // namespace kestrova::ai
