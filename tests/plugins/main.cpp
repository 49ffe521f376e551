// The plug-in test program. Besides the tests, it has a helper mode that the clipboard tests
// start as a second process, so that clipboard contents really travel between two clients of the
// display:
//   --clipboard-probe=text|html|formats   prints what the clipboard holds, then exits
//   --clipboard-serve=<text>              owns the clipboard with <text>, prints "ready", and
//                                         serves it until another client takes the clipboard
#include "clipboard/gtk_clipboard_service.h"
#include "plugin_test_support.h"

#include <gmock/gmock.h>

#include <cstring>
#include <iostream>

namespace {

using kestrova::platform::PlatformResult;
using kestrova::platform::PlatformStatus;
using kestrova::platform::plugin::GtkClipboardService;
using kestrova::platform::test::Captured;

int probe(const std::string& what) {
    GtkClipboardService clipboard;
    if (what == "formats") {
        Captured<PlatformResult<std::vector<std::string>>> formats;
        clipboard.availableFormats(formats.callback());
        for (const auto& f : formats.wait().value())
            std::cout << f << "\n";
        return 0;
    }
    Captured<PlatformResult<std::optional<std::string>>> text;
    if (what == "html") {
        clipboard.readHtml(text.callback());
    } else {
        clipboard.readText(text.callback());
    }
    const auto& result = text.wait();
    if (!result.ok() || !result.value())
        return 2;
    std::cout << *result.value();
    return 0;
}

int serve(const std::string& text) {
    GtkClipboardService clipboard;
    Captured<PlatformStatus> written;
    clipboard.writeText(text, written.callback());
    if (!written.wait().ok())
        return 2;
    std::cout << "ready" << std::endl;
    kestrova::platform::test::runUntil([] { return !kestrova::platform::test::ownsClipboard(); },
                                       std::chrono::seconds(20));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* probeFlag = "--clipboard-probe=";
        const char* serveFlag = "--clipboard-serve=";
        if (std::strncmp(argv[i], probeFlag, std::strlen(probeFlag)) == 0 ||
            std::strncmp(argv[i], serveFlag, std::strlen(serveFlag)) == 0) {
            if (!kestrova::platform::test::haveDisplay())
                return 3;
            const std::string value = std::strchr(argv[i], '=') + 1;
            return argv[i][12] == 'p' ? probe(value) : serve(value);
        }
    }
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
