#include <gtest/gtest.h>

#include "features/settings_screen/models/search_settings_texts.h"
#include "features/settings_screen/services/external_link.h"

namespace kestrova::settings {
namespace {

using embeddings::SearchModelInstallState;
using embeddings::SearchModelInstallStatus;

// Fraction and message stay empty unless a case supplies them, so a table row names just the
// inputs that matter to it.
SearchModelInstallState state(SearchModelInstallStatus status,
                              std::optional<double> fraction = std::nullopt,
                              std::optional<std::string> message = std::nullopt) {
    SearchModelInstallState s;
    s.status = status;
    s.fraction = fraction;
    s.message = std::move(message);
    return s;
}

TEST(SearchSettingsTextsTest, StatusLines) {
    struct Case {
        SearchModelInstallState state;
        const char* line;
    };
    // The fraction is a share of 1 shown as a whole percent: 0.426 is 42.6, hence 43%. Without a
    // fraction the percentage is dropped. A failure without a message falls back to "unknown
    // error", while waitingForNetwork adds its message after its own sentence.
    const Case cases[] = {
        {state(SearchModelInstallStatus::checking), "Checking the search model…"},
        {state(SearchModelInstallStatus::installed), "The search model is on this device."},
        {state(SearchModelInstallStatus::waitingForNetwork, std::nullopt, "Paused."),
         "Not downloaded yet. Paused."},
        {state(SearchModelInstallStatus::downloading, 0.426), "Downloading the search model · 43%"},
        {state(SearchModelInstallStatus::downloading), "Downloading the search model"},
        {state(SearchModelInstallStatus::compiling), "Installing the model for this device…"},
        {state(SearchModelInstallStatus::compiling, 0.5),
         "Installing the model for this device · 50%"},
        {state(SearchModelInstallStatus::failed), "The download failed: unknown error"},
        {state(SearchModelInstallStatus::failed, std::nullopt, "disk full"),
         "The download failed: disk full"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(searchModelStatusLine(c.state), c.line);
    }
    EXPECT_EQ(searchExplanation(SearchModelInstallStatus::unsupported, "M"),
              "Search finds notes by their words: titles first, then text, with typos forgiven.");
    // Only the presence of the model name is checked here, so the wording around it can change
    // without breaking the test.
    EXPECT_NE(searchExplanation(SearchModelInstallStatus::installed, "EmbeddingGemma 300M")
                  .find("EmbeddingGemma 300M"),
              std::string::npos);
}

TEST(SearchSettingsTextsTest, IndexLineSizesAndPolicyCaptions) {
    retrieval::AiEmbeddingIndexStatus status;
    // A status with nothing counted gives no line at all, not "0 of 0".
    EXPECT_FALSE(searchIndexLine(status).has_value());
    status.totalEntries = 120;
    status.upToDateEntries = 100;
    EXPECT_EQ(searchIndexLine(status), "Indexed 100 of 120 notes.");
    status.upToDateEntries = 120;
    EXPECT_EQ(searchIndexLine(status), "All 120 notes are indexed.");
    // One pending job brings back the counting form although 120 of 120 are up to date: the "All"
    // sentence needs equal counts and no job waiting.
    status.pendingJobs = 1;
    EXPECT_EQ(searchIndexLine(status), "Indexed 120 of 120 notes.");

    // Sizes are in decimal megabytes: 328,576,000 / 1,000,000 = 328.576, shown as 329. Dividing by
    // 1,048,576 would give about 313. A size of 0 leaves the bracket out of the label.
    EXPECT_EQ(downloadNowLabel(328'576'000), "Download now (about 329 MB)");
    EXPECT_EQ(downloadNowLabel(0), "Download now");
    EXPECT_EQ(searchPolicyCaption(embeddings::SearchModelDownloadPolicy::wifiOnly, 580'000'000),
              "The model is about 580 MB, so it waits for Wi-Fi.");
    // This caption mentions no size, so the byte count of 1 leaves no trace in it.
    EXPECT_EQ(searchPolicyCaption(embeddings::SearchModelDownloadPolicy::always, 1),
              "The model downloads on any network, mobile data included.");
}

TEST(ExternalLinkTest, OnlyWebAddressesWithAHostAreWeb) {
    struct Case {
        const char* address;
        bool web;
    };
    const Case cases[] = {
        {"https://kestrova.app/privacy", true},
        {"HTTP://example.org", true},
        {"https://user@example.org:8080/x?y#z", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:a@b.c", false},
        {"https://", false},
        {"https:///path", false},
        {"https://exa mple.org", false},
        {"ftp://example.org", false},
        {"kestrova://open", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isWebAddress(c.address), c.web) << c.address;
    }
}

TEST(ExternalLinkTest, FailuresEndInOneToastWhileTheCallerIsShown) {
    // The token stands for the caller: while it lives, a failure may still be shown.
    auto alive = std::make_shared<int>(0);
    std::vector<std::string> toasts;
    std::vector<std::string> opened;
    auto toast = [&toasts](const std::string& m) { toasts.push_back(m); };
    // The three openers cover success, a refusal reported through done(false), and an exception
    // thrown before done is called. The last two must end in the same toast.
    const UrlOpener works = [&opened](const std::string& a, std::function<void(bool)> done) {
        opened.push_back(a);
        done(true);
    };
    const UrlOpener refuses = [](const std::string&, std::function<void(bool)> done) {
        done(false);
    };
    const UrlOpener throws = [](const std::string&, std::function<void(bool)>) {
        throw std::runtime_error("no browser");
    };
    openExternalLink("https://kestrova.app/privacy", works, toast, alive);
    EXPECT_EQ(opened, std::vector<std::string>{"https://kestrova.app/privacy"});
    EXPECT_TRUE(toasts.empty());
    openExternalLink("https://kestrova.app/terms", refuses, toast, alive);
    openExternalLink("https://kestrova.app/gdpr", throws, toast, alive);
    // Not handed to the desktop at all.
    openExternalLink("file:///etc/passwd", works, toast, alive);
    // Still 1 although the file address was passed with the opener that records: the address is
    // checked before the opener is called.
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(toasts, (std::vector<std::string>{"Unable to open https://kestrova.app/terms.",
                                                "Unable to open https://kestrova.app/gdpr.",
                                                "Unable to open file:///etc/passwd."}));
    // The inner block drops the only owner, so the token has expired when the refusal comes and
    // the toast count stays at 3.
    std::weak_ptr<void> gone;
    {
        auto shortLived = std::make_shared<int>(0);
        gone = shortLived;
    }
    openExternalLink("https://kestrova.app/terms", refuses, toast, gone);
    EXPECT_EQ(toasts.size(), 3u);
}

}  // namespace
}  // namespace kestrova::settings

#include "features/settings_screen/models/theme_page_rules.h"

namespace kestrova::settings {
namespace {

TEST(ThemePageRulesTest, FamilySelectionTitlesAndPickerMessages) {
    using design::AppThemeMode;
    using design::BaseThemeFamily;
    using design::ProAppearance;
    struct Case {
        std::optional<AppThemeMode> mode;
        bool follows;
        bool custom;
        std::optional<BaseThemeFamily> family;
        ProAppearance appearance;
    };
    // Following the system turns softClassicDark into the soft family with the system appearance.
    // A custom theme clears the family but keeps the appearance, so softClassicLight gives no
    // family and light. Without a mode the result is no family and light.
    const Case cases[] = {
        {AppThemeMode::softDark, false, false, BaseThemeFamily::paper, ProAppearance::dark},
        {AppThemeMode::softWhite, false, false, BaseThemeFamily::paper, ProAppearance::light},
        {AppThemeMode::softClassicDark, true, false, BaseThemeFamily::soft, ProAppearance::system},
        {AppThemeMode::softClassicLight, false, true, std::nullopt, ProAppearance::light},
        {std::nullopt, false, false, std::nullopt, ProAppearance::light},
    };
    for (const Case& c : cases) {
        const FamilySelection s = familySelection(c.mode, c.follows, c.custom);
        EXPECT_EQ(s.family, c.family);
        EXPECT_EQ(s.appearance, c.appearance);
    }
    // Titles are not derived from the enum names: midnight is shown as "Winternight" and softDark
    // as "Night".
    EXPECT_EQ(builtInThemeTitle(StoredThemeMode::midnight), "Winternight");
    EXPECT_EQ(builtInThemeTitle(StoredThemeMode::eclipse), "Eclipse");
    EXPECT_EQ(builtInThemeTitle(StoredThemeMode::softDark), "Night");
    // Blanks at both ends are cut off, and a message made of blanks alone is replaced by the fixed
    // text.
    EXPECT_EQ(pickerErrorMessage("  Permission denied "), "Permission denied");
    EXPECT_EQ(pickerErrorMessage("   "), "Could not open image picker");
    // 0.349 is 34.9 percent, shown as 35%. Values above 1 are capped, so 1.7 gives 100%.
    EXPECT_EQ(opacityPercent(0.349), "35%");
    EXPECT_EQ(opacityPercent(1.7), "100%");
}

}  // namespace
}  // namespace kestrova::settings
