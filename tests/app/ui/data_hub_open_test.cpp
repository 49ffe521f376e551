// The file browser previews' "Open": the local file goes to the desktop's application, and a
// missing file or a failed launch is told to the user.
#include <gtest/gtest.h>

#include <giomm/error.h>
#include <giomm/init.h>

#include <fstream>
#include <functional>
#include <stdexcept>

#include "app/ui/data_hub_wiring.h"
#include "features/thought_editor/media/attachment_labels.h"
#include "support/temp_dir.h"

namespace kestrova::app {
namespace {

// Runs the open action over a table of paths and launcher behaviours. The launcher is passed in,
// so no real application starts, and the toasts are collected for comparison.
TEST(DataHubOpen, TheFileGoesToTheLauncherAndEachFailureIsToldAsAnError) {
    // Sets up giomm's wrappers and error types, which the cases that throw Gio::Error rely on.
    Gio::init();
    const auto dir = kestrova::testing::processTempDir();
    const std::string file = (dir / "report.pdf").string();
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before the first case looks for it.
    std::ofstream(file) << "%PDF-1.4";
    // One path, what the launcher does with it, and the exact toasts expected; the flag in a toast
    // marks it as an error.
    struct Case {
        std::string path;
        std::function<void(const std::string&)> launch;
        std::vector<std::pair<std::string, bool>> toasts;
    };
    // An empty path and a missing file share one message. A Gio error is shown in its own words
    // unless they are blank, as with " ". Another exception's text, "bus gone", is not shown, and
    // its fallback is worded differently from the blank one.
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
                // Recorded before the launch, because the launch may throw and the attempt must
                // still count.
                launched.push_back(p);
                c.launch(p);
            });
        EXPECT_EQ(toasts, c.toasts);
        // An existing file is handed over exactly once even when launching fails, so there is no
        // retry. The other paths must be stopped before the launcher is reached.
        if (c.path == file) {
            EXPECT_EQ(launched, std::vector<std::string>{file});
        } else {
            EXPECT_TRUE(launched.empty());
        }
    }
}

// A stored file's preview names its kind and size, as the editor's attachments do, and one
// without a preview says to open it (not to download it: it is here already).
TEST(DataHubOpen, AFilePreviewNamesTheKindSizeAndIcon) {
    using Kind = settings_files::MediaAssetPreviewKind;
    // The stored facts about a file come first, then the subtitle, icon and preview kind they
    // should lead to.
    struct Case {
        std::string name;
        std::optional<std::string> extension;
        std::optional<std::string> mime;
        Kind kind;
        std::string subtitle;
        media::AttachmentIcon icon;
        media::AttachmentPreviewKind shown;
    };
    // Sizes are counted in units of 1024 bytes: the 2048 set below reads as "2.0 KB". The archive
    // has no MIME type, so its extension alone must be enough to name it.
    const std::vector<Case> cases{
        {"scan.pdf", "pdf", "application/pdf", Kind::pdf, "PDF • 2.0 KB",
         media::AttachmentIcon::pdf, media::AttachmentPreviewKind::pdf},
        {"bundle.zip", "zip", std::nullopt, Kind::unsupported, "ZIP archive • 2.0 KB",
         media::AttachmentIcon::archive, media::AttachmentPreviewKind::unsupported},
        // No extension stored: the display name's is used.
        {"notes.txt", std::nullopt, std::nullopt, Kind::plainText, "Text file • 2.0 KB",
         media::AttachmentIcon::text, media::AttachmentPreviewKind::plainText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings_files::PreparedMediaAssetPreview prepared;
        prepared.displayName = c.name;
        prepared.kind = c.kind;
        prepared.asset.byteSize = 2048;
        prepared.asset.fileExtension = c.extension;
        prepared.asset.mimeType = c.mime;
        const media::AttachmentPreviewContent content = fileAssetPreviewContent(prepared);
        EXPECT_EQ(content.fileName, c.name);
        EXPECT_EQ(content.subtitle, c.subtitle);
        // Compares the characters of the icon name, not the pointers.
        EXPECT_STREQ(content.iconName.c_str(), media::attachmentIconName(c.icon));
        EXPECT_EQ(content.prepared.kind, c.shown);
        EXPECT_EQ(content.openLabel, "Open");
        EXPECT_EQ(content.unsupportedHint, "Open the file with another app to view it.");
    }
}

}  // namespace
}  // namespace kestrova::app
