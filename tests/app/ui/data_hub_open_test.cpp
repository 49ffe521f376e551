// The file browser previews' "Open": the local file goes to the desktop's application, and a
// missing file or a failed launch is told to the user.
#include <gtest/gtest.h>

#include <giomm/error.h>
#include <giomm/init.h>

#include <fstream>
#include <functional>
#include <stdexcept>

#include "app/ui/data_hub_wiring.h"
#include "support/temp_dir.h"

namespace kestrova::app {
namespace {

TEST(DataHubOpen, TheFileGoesToTheLauncherAndEachFailureIsToldAsAnError) {
    Gio::init();
    const auto dir = kestrova::testing::processTempDir();
    const std::string file = (dir / "report.pdf").string();
    std::ofstream(file) << "%PDF-1.4";
    struct Case {
        std::string path;
        std::function<void(const std::string&)> launch;
        std::vector<std::pair<std::string, bool>> toasts;
    };
    const std::vector<Case> cases{
        {file, [](const std::string&) {}, {}},
        {"", [](const std::string&) {}, {{"This file is not available locally.", true}}},
        {(dir / "gone.pdf").string(),
         [](const std::string&) {},
         {{"This file is not available locally.", true}}},
        {file,
         [](const std::string&) { throw Gio::Error(Gio::Error::NOT_SUPPORTED, "No application"); },
         {{"No application", true}}},
        {file,
         [](const std::string&) { throw Gio::Error(Gio::Error::FAILED, " "); },
         {{"Could not open this file.", true}}},
        {file,
         [](const std::string&) { throw std::runtime_error("bus gone"); },
         {{"Couldn't open this file.", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<std::pair<std::string, bool>> toasts;
        std::vector<std::string> launched;
        openAssetExternally(
            c.path, [&](const std::string& m, bool e) { toasts.emplace_back(m, e); },
            [&](const std::string& p) {
                launched.push_back(p);
                c.launch(p);
            });
        EXPECT_EQ(toasts, c.toasts);
        if (c.path == file) {
            EXPECT_EQ(launched, std::vector<std::string>{file});
        } else {
            EXPECT_TRUE(launched.empty());
        }
    }
}

}  // namespace
}  // namespace kestrova::app
