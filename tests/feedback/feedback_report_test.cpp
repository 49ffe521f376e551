/*
 * Checks the plain text that a feedback report turns into, with no window or network involved. A
 * report's fields feed a subject and a body, and the preview text and the mailto link repeat those
 * two in their own forms. The last test covers what goes into the device details: the parsed app
 * version and the system name read from os-release text. Expected strings are written out in full,
 * so a change to the wording or spacing checked here has to be made in the tests too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/feedback/models/app_build_version.h"
#include "features/feedback/models/feedback_report.h"
#include "features/feedback/services/feedback_system_info.h"

namespace kestrova::feedback {
namespace {

TEST(FeedbackReport, Subject) {
    struct Case {
        FeedbackKind kind;
        std::string text;
        std::string subject;
    };
    const std::string e = "\u2026";
    // The limit is 60 characters: 60 letters stay whole, while 61 are cut to 60 plus the ellipsis.
    // In the last case, 59 letters, a space and "b" make 61; the cut leaves a trailing space,
    // which is dropped before the ellipsis.
    const std::vector<Case> cases = {
        {FeedbackKind::Problem, "  Crash on save\nsecond line", "Kestrova problem: Crash on save"},
        {FeedbackKind::Problem, "   ", "Kestrova problem report"},
        {FeedbackKind::Idea, "", "Kestrova idea"},
        {FeedbackKind::Problem, std::string(60, 'a'), "Kestrova problem: " + std::string(60, 'a')},
        {FeedbackKind::Problem, std::string(61, 'a'),
         "Kestrova problem: " + std::string(60, 'a') + e},
        {FeedbackKind::Problem, std::string(59, 'a') + " b",
         "Kestrova problem: " + std::string(59, 'a') + e},
    };
    for (const auto& c : cases) {
        FeedbackReport report;
        report.kind = c.kind;
        (c.kind == FeedbackKind::Problem ? report.whatHappened : report.idea) = c.text;
        EXPECT_EQ(report.subject(), c.subject) << c.text;
    }
    // Counted per user-perceived character: a flag (two code points) is never split.
    FeedbackReport flags;
    std::string line;
    // 61 flags are 122 code points, so a limit counted in code points would stop after 30 flags
    // instead of the 60 expected below.
    for (int i = 0; i < 61; ++i)
        line += "\U0001F1E9\U0001F1EA";
    flags.whatHappened = line;
    std::string kept;
    for (int i = 0; i < 60; ++i)
        kept += "\U0001F1E9\U0001F1EA";
    EXPECT_EQ(flags.subject(), "Kestrova problem: " + kept + e);
}

TEST(FeedbackReport, BodyPreviewAndMailLink) {
    FeedbackReport report;
    report.whatHappened = "It broke\r\nbadly";
    report.steps = " open \n save ";
    // Only the outer blanks of a field are trimmed. The typed CRLF, and the spaces around the
    // inner line break, stay as they were.
    EXPECT_EQ(report.body(), "What happened:\nIt broke\r\nbadly\n\nSteps:\nopen \n save");

    FeedbackReport often;
    often.frequency = ProblemFrequency::Sometimes;
    // An answer without any text is still sent, and unanswered questions leave no empty heading.
    EXPECT_EQ(often.body(), "How often: Sometimes");

    FeedbackReport idea;
    idea.kind = FeedbackKind::Idea;
    idea.whatHappened = "kept but not sent for an idea";
    EXPECT_EQ(idea.body(), "");
    EXPECT_EQ(idea.previewText(), std::string("To: ") + kSupportEmail + "\nSubject: Kestrova idea");
    // The body parameter stays in the link even when there is nothing to put in it.
    EXPECT_EQ(idea.mailtoUri(),
              std::string("mailto:") + kSupportEmail + "?subject=Kestrova%20idea&body=");

    // Both kinds of typed line break reach the link as CRLF.
    EXPECT_EQ(report.mailtoUri(),
              std::string("mailto:") + kSupportEmail +
                  "?subject=Kestrova%20problem%3A%20It%20broke&body=What%20happened%3A%0D%0AIt%"
                  "20broke%0D%0Abadly%0D%0A%0D%0ASteps%3A%0D%0Aopen%20%0D%0A%20save");

    FeedbackReport full;
    full.kind = FeedbackKind::Idea;
    full.idea = "Dark mode";
    full.deviceDetails =
        FeedbackDeviceDetails{AppBuildVersion{"1.4.2", "57"}, "Linux", std::nullopt, true, false};
    full.errorLog = error_log::ErrorLogAttachment{"line", 1, 1};
    EXPECT_EQ(full.body(),
              "Dark mode\n\nDevice details\nApp: 1.4.2 (build 57)\nPlatform: Linux\nSystem: "
              "Unknown\nDevice: Unknown\nSigned in: Yes\nSync: Off\n\nError log (1 entry)\nline");
}

TEST(FeedbackDetails, VersionParsingAndOsRelease) {
    struct Case {
        std::optional<std::string> text;
        std::optional<AppBuildVersion> parsed;
    };
    // The first plus sign separates version from build, so "1.0+2+3" gives build "2+3". Blanks
    // around both parts are dropped, and a missing build becomes nullopt rather than an empty
    // string.
    const std::vector<Case> cases = {
        {"1.4.2+57", AppBuildVersion{"1.4.2", "57"}},
        {" 1.4.2 + 57", AppBuildVersion{"1.4.2", "57"}},
        {"1.4.2", AppBuildVersion{"1.4.2", std::nullopt}},
        {"1.4.2+", AppBuildVersion{"1.4.2", std::nullopt}},
        {"1.0+2+3", AppBuildVersion{"1.0", "2+3"}},
        {"  ", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppBuildVersion::parse(c.text), c.parsed) << c.text.value_or("<none>");
    }
    // The extra parentheses are needed because the preprocessor would otherwise take the comma
    // inside the braces as separating macro arguments.
    EXPECT_EQ((AppBuildVersion{"1.4.2", "57"}.label()), "1.4.2 (build 57)");
    EXPECT_EQ(versionFooterText(AppBuildVersion{"1.4.2", "57"}), "Kestrov\u00e1 1.4.2 (build 57)");
    EXPECT_EQ(versionFooterText(AppBuildVersion{"1.4.2", std::nullopt}), "Kestrov\u00e1 1.4.2");
    EXPECT_EQ(versionFooterText(std::nullopt), "Kestrov\u00e1");

    EXPECT_EQ(prettyNameFromOsRelease("NAME=Debian\nPRETTY_NAME=\"Debian GNU/Linux 12 "
                                      "(bookworm)\"\nID=debian\n"),
              "Debian GNU/Linux 12 (bookworm)");
    // Single quotes are stripped like double ones, and each backslash before a quote is removed.
    EXPECT_EQ(prettyNameFromOsRelease("PRETTY_NAME='A \\\"B\\\"'"), "A \"B\"");
    EXPECT_FALSE(prettyNameFromOsRelease("NAME=x\n"));
    // Paths that cannot be read leave the system version empty instead of failing.
    EXPECT_FALSE(loadFeedbackSystemInfo("/nonexistent/a", "/nonexistent/b").osVersion);
}

}  // namespace
}  // namespace kestrova::feedback
