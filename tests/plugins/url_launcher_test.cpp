// Which links are opened and how: only http, https, mailto and local file links reach the
// desktop, exactly as given; everything else is refused with a clear error.
#include "plugin_test_support.h"
#include "url_launcher/desktop_url_launcher.h"

#include <vector>

namespace kestrova::platform::plugin {
namespace {

// Stands in for the desktop: it keeps the links handed over, in order, and answers from the two
// settings, so a test decides whether an open succeeds and which schemes have an application.
struct Recorder {
    std::vector<std::string> opened;
    bool succeed = true;
    std::vector<std::string> schemesWithHandler = {"http", "https", "mailto", "file"};

    // Both callbacks hold `this`, so the recorder must outlive the launcher; the tests declare it
    // first, so it is destroyed last. The settings are read at each call, not copied here.
    DesktopUrlLauncher::Hooks hooks() {
        return {[this](const std::string& url, std::string& failure) {
                    opened.push_back(url);
                    if (!succeed)
                        failure = "no application";
                    return succeed;
                },
                [this](const std::string& scheme) {
                    for (auto& s : schemesWithHandler) {
                        // Compared letter for letter: "HTTPS" would find no handler.
                        if (s == scheme)
                            return true;
                    }
                    return false;
                }};
    }
};

TEST(UrlLauncher, CheckAcceptsAndRefusesLinks) {
    struct Case {
        const char* url;
        const char* code;  // null: accepted
    };
    // The rows set the two errors apart: a readable scheme outside the four gives
    // unsupported_scheme, while a missing scheme, a blank or line break, or nothing after the
    // scheme gives invalid_argument. A file link may name localhost or no host; otherhost is
    // refused as invalid_argument although its scheme is allowed.
    const Case cases[] = {
        {"https://example.org/a?b=c#d", nullptr},
        {"HTTP://Example.org", nullptr},
        {"mailto:someone@example.org?subject=Hi%20there", nullptr},
        {"file:///home/user/notes.pdf", nullptr},
        {"file://localhost/tmp/x", nullptr},
        {"javascript:alert(1)", "unsupported_scheme"},
        {"data:text/html,<b>x</b>", "unsupported_scheme"},
        {"smb://server/share", "unsupported_scheme"},
        {"kestrova://thought/12", "unsupported_scheme"},
        {"ftp://example.org/file", "unsupported_scheme"},
        {"", "invalid_argument"},
        {"https://exa mple.org", "invalid_argument"},
        {"https://example.org/\n", "invalid_argument"},
        {"example.org", "invalid_argument"},
        {"https://", "invalid_argument"},
        {"mailto:", "invalid_argument"},
        {"file://otherhost/etc/passwd", "invalid_argument"},
    };
    for (const auto& c : cases) {
        auto checked = checkLaunchableUrl(c.url);
        if (c.code) {
            // Stops here on an accepted link, since the next lines read an error that would not
            // exist.
            ASSERT_FALSE(checked.ok()) << c.url;
            EXPECT_EQ(checked.error().code, c.code) << c.url;
            EXPECT_FALSE(checked.error().message.empty()) << c.url;
        } else {
            // The text after << is built only when the check fails, so error() is not read on an
            // accepted link.
            EXPECT_TRUE(checked.ok()) << c.url << ": " << checked.error().message;
        }
    }
    EXPECT_EQ(checkLaunchableUrl("HTTPS://example.org").value().scheme, "https");
}

TEST(UrlLauncher, LaunchHandsTheExactLinkToTheDesktop) {
    Recorder recorder;
    DesktopUrlLauncher launcher(nullptr, recorder.hooks());
    // The %20 shows up a link that was decoded or encoded again on its way: either would change
    // the text compared below.
    const std::string link = "mailto:someone@example.org?subject=Hello%20world";
    test::Captured<PlatformResult<bool>> result;
    launcher.launchUrl(link, result.callback());
    // The answer must not come from inside launchUrl; it arrives later, while wait() runs.
    EXPECT_FALSE(result.arrived());
    ASSERT_TRUE(result.wait().ok());
    EXPECT_TRUE(result.value->value());
    EXPECT_EQ(recorder.opened, std::vector<std::string>{link});
}

TEST(UrlLauncher, RefusedSchemeNeverReachesTheDesktop) {
    Recorder recorder;
    DesktopUrlLauncher launcher(nullptr, recorder.hooks());
    test::Captured<PlatformResult<bool>> result;
    launcher.launchUrl("javascript:alert(document.cookie)", result.callback());
    ASSERT_FALSE(result.wait().ok());
    EXPECT_EQ(result.value->error().code, "unsupported_scheme");
    EXPECT_TRUE(recorder.opened.empty());
}

TEST(UrlLauncher, DesktopFailureAnswersFalseNotAnError) {
    Recorder recorder;
    recorder.succeed = false;
    DesktopUrlLauncher launcher(nullptr, recorder.hooks());
    test::Captured<PlatformResult<bool>> result;
    launcher.launchUrl("https://example.org", result.callback());
    // The result itself is ok and holds false: the link was allowed, and only the desktop could
    // not open it.
    ASSERT_TRUE(result.wait().ok());
    EXPECT_FALSE(result.value->value());
}

TEST(UrlLauncher, CanLaunchNeedsAnAllowedSchemeAndAnApplication) {
    Recorder recorder;
    recorder.schemesWithHandler = {"https"};
    DesktopUrlLauncher launcher(nullptr, recorder.hooks());
    EXPECT_TRUE(launcher.canLaunch("https://example.org"));
    EXPECT_FALSE(launcher.canLaunch("http://example.org"));  // no application for it
    EXPECT_FALSE(launcher.canLaunch("javascript:alert(1)"));
    EXPECT_FALSE(launcher.canLaunch("not a link"));
    // canLaunch may ask for a handler but must not open anything.
    EXPECT_TRUE(recorder.opened.empty());
}

}  // namespace
}  // namespace kestrova::platform::plugin
