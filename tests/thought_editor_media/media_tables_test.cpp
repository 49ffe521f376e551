// Pure media helpers as tables: MIME and extension rules, kinds, titles, labels, sizes, times
// and the download notices.
#include <gtest/gtest.h>

#include "features/thought_editor/media/attachment_labels.h"
#include "features/thought_editor/media/media_availability.h"
#include "features/thought_editor/media/media_types.h"

namespace kestrova::media {
namespace {

using O = std::optional<std::string>;
// A typed empty optional, so that the tables below can tell "no value" from an empty string.
const O none = std::nullopt;

TEST(MediaTypes, ExtensionsAndMimeTypes) {
    // The part after the last dot is taken in lower case. When the name ends in a dot or has none,
    // the MIME type decides: "archive." with application/zip gives "zip".
    EXPECT_EQ(extensionForFileName("Photo.JPEG", none), "jpeg");
    EXPECT_EQ(extensionForFileName("archive.", "application/zip"), "zip");
    EXPECT_EQ(extensionForFileName("README", none), none);
    EXPECT_EQ(extensionForFileName("voice", " audio/mpeg"), none);  // the type is not trimmed
    // Blanks inside the extension are kept here, unlike the dots that normalizeFileExtension
    // strips.
    EXPECT_EQ(extensionForFileName("a.B C", none), "b c");
    // A leading dot counts as the separator here, while extensionOfName below finds no extension
    // in the same name.
    EXPECT_EQ(extensionForFileName(".bashrc", none), "bashrc");
    EXPECT_EQ(mimeTypeForExtension("JPEG"), "image/jpeg");
    EXPECT_EQ(mimeTypeForExtension("opus"), "audio/opus");
    EXPECT_EQ(mimeTypeForExtension("mov"), none);
    // Two tables are at work: this one has no row for FLAC, yet extensionForFileName on the next
    // line still gives "flac" for the same type.
    EXPECT_EQ(fileExtensionForMimeType("audio/flac"), none);
    EXPECT_EQ(extensionForFileName(none, "audio/flac"), "flac");
    EXPECT_EQ(fileExtensionForMimeType("Audio/X-WAV"), "wav");
    EXPECT_EQ(normalizeFileExtension(" .JPG "), "jpg");
    // Inner dots are removed and the parts joined, which matches the store's file name "a1.targz".
    // If nothing remains, as for ".", the result is empty.
    EXPECT_EQ(normalizeFileExtension("tar.gz"), "targz");
    EXPECT_EQ(normalizeFileExtension("."), none);
    // The general octet-stream type gives way to the type found from the file name; a specific
    // type is kept, trimmed and in lower case.
    EXPECT_EQ(effectiveMimeType("application/octet-stream", "notes.md"), "text/markdown");
    EXPECT_EQ(effectiveMimeType("Application/PDF ", none), "application/pdf");
    // With a type that says nothing and a name without an extension there is nothing to go by, so
    // no type is made up.
    EXPECT_EQ(effectiveMimeType("public.data", "x"), none);
    // A blank name counts as missing. The name is then "attachment" plus the given extension, else
    // the one for the MIME type, else "bin".
    EXPECT_EQ(attachmentDisplayName("  ", none, ".PNG"), "attachment.png");
    EXPECT_EQ(attachmentDisplayName(none, "application/pdf"), "attachment.pdf");
    EXPECT_EQ(attachmentDisplayName(none, "x/y"), "attachment.bin");
}

TEST(MediaTypes, KindsDecodeOnlyWithoutTypeOrName) {
    // Four bytes that are no picture: a result of image can therefore come only from the declared
    // type, not from decoding.
    const std::vector<std::uint8_t> noise{1, 2, 3, 4};
    EXPECT_EQ(attachmentKind(noise, "image/heic", none), AttachmentKind::image);
    EXPECT_EQ(attachmentKind(noise, "image/svg+xml", none), AttachmentKind::image);
    EXPECT_EQ(attachmentKind(noise, none, "clip.ogg"), AttachmentKind::audio);
    // WebM is taken as audio even when its type says video.
    EXPECT_EQ(attachmentKind(noise, "video/webm", "a.webm"), AttachmentKind::audio);
    EXPECT_EQ(attachmentKind(noise, none, "report.pdf"), AttachmentKind::file);
    // With no type and no extension in the name the bytes have to decide, and since these don't
    // decode the result is a plain file.
    EXPECT_EQ(attachmentKind(noise, none, "data"), AttachmentKind::file);
    EXPECT_EQ(audioMimeOrNull(" Audio/MP4 "), "audio/mp4");
}

TEST(AttachmentLabels, TitlesLabelsAndIcons) {
    // The given extension is cleaned of case and dots, so "PDF." ends the title as ".pdf".
    EXPECT_EQ(attachmentDisplayTitle("   ", "PDF.", none), "attachment.pdf");
    EXPECT_EQ(attachmentDisplayTitle(none, none, none), "attachment.bin");
    EXPECT_EQ(attachmentDisplayTitle(" a.txt ", "pdf", none), "a.txt");
    // A nameless file is named by its kind: a recording, a picture, anything else.
    EXPECT_EQ(attachmentDisplayTitle(none, none, "audio/mp4", " Audio "), "voice-note.bin");
    EXPECT_EQ(attachmentDisplayTitle(none, "PNG", none, "image"), "image.png");
    EXPECT_EQ(attachmentDisplayTitle(none, none, "application/pdf", "file"), "attachment.pdf");
    // An extension without a label of its own is shown in capitals and gets the paperclip.
    EXPECT_EQ(attachmentKindLabel(extensionOfName("attachment.bin"), none), "BIN");
    EXPECT_EQ(attachmentKindIcon(extensionOfName("attachment.bin"), none),
              AttachmentIcon::paperclip);
    // Without an extension the MIME type gives only the general text label and icon; the extension
    // "csv" in the table below gets "CSV" and the table icon.
    EXPECT_EQ(attachmentKindLabel(none, "text/csv"), "Text file");
    EXPECT_EQ(attachmentKindIcon(none, "text/csv"), AttachmentIcon::text);
    EXPECT_EQ(attachmentKindLabel(extensionOfName("README"), none), "Attachment");
    EXPECT_EQ(extensionOfName(".bashrc"), none);
    EXPECT_EQ(extensionOfName("name."), none);
    // Only the last part counts: "a.tar.gz" gives "gz", shown as "GZ".
    EXPECT_EQ(attachmentKindLabel(extensionOfName("a.tar.gz"), none), "GZ");
    const std::tuple<const char*, const char*, AttachmentIcon> table[] = {
        {"pdf", "PDF", AttachmentIcon::pdf},
        {"docx", "Word document", AttachmentIcon::document},
        {"rtf", "RTF", AttachmentIcon::document},
        {"csv", "CSV", AttachmentIcon::table},
        {"xls", "Spreadsheet", AttachmentIcon::table},
        {"pptx", "Presentation", AttachmentIcon::slideshow},
        {"zip", "ZIP archive", AttachmentIcon::archive},
        {"log", "LOG", AttachmentIcon::text},
        {"yml", "YAML", AttachmentIcon::text},
        {"markdown", "Markdown", AttachmentIcon::text},
    };
    for (const auto& [ext, label, icon] : table) {
        EXPECT_EQ(attachmentKindLabel(ext, none), label) << ext;
        EXPECT_EQ(attachmentKindIcon(ext, none), icon) << ext;
    }
    // An extension that is not recognised does not hide the MIME type: "bin" with application/pdf
    // still gets the PDF icon.
    EXPECT_EQ(attachmentKindIcon("bin", "application/pdf"), AttachmentIcon::pdf);
}

TEST(AttachmentLabels, SizesAndTimes) {
    // One decimal is shown below 100 units and none from there on. The unit is chosen before
    // rounding, so 1048575 bytes are 1023.999 KB and read "1024 KB". TB is the largest unit, hence
    // "2000 TB". The LL suffix keeps the shifts by 40 from overflowing an int.
    const std::pair<std::int64_t, const char*> sizes[] = {
        {0, "0 B"},          {1023, "1023 B"},       {1024, "1.0 KB"},
        {1536, "1.5 KB"},    {100 * 1024, "100 KB"}, {1048575, "1024 KB"},
        {1048576, "1.0 MB"}, {5LL << 40, "5.0 TB"},  {2000LL << 40, "2000 TB"},
    };
    for (const auto& [n, text] : sizes) {
        EXPECT_EQ(formatByteSize(n), text) << n;
    }
    EXPECT_EQ(formatPlaybackDuration(0), "0:00");
    EXPECT_EQ(formatPlaybackDuration(65'000), "1:05");
    // Milliseconds are cut off, not rounded: 3'725'999 ms are 3725 whole seconds, which is 62
    // minutes and 5 seconds. Minutes run past 60 without an hour part.
    EXPECT_EQ(formatPlaybackDuration(3'725'999), "62:05");
}

// Fills in just the fields that the notices depend on and leaves the rest of the row at its
// defaults.
db::MediaAsset asset(std::int64_t size, std::optional<std::string> remote = std::nullopt,
                     std::optional<std::string> reason = std::nullopt) {
    db::MediaAsset a;
    a.byteSize = size;
    a.remoteObjectPath = std::move(remote);
    a.unavailableReason = std::move(reason);
    return a;
}

TEST(MediaAvailability, NoticesFollowTheStage) {
    using S = MediaDownloadStage;
    // Each row holds the stage, the state's own message, then the expected title, text and button
    // label. A message in the state replaces the standard text, as the second failed row shows.
    const std::tuple<S, O, const char*, const char*, O> table[] = {
        {S::idle, none, "Not on this device", "Click to fetch this file from your cloud.", none},
        {S::queued, none, "Downloading", "Fetching this file from your cloud.", none},
        {S::failed, none, "Download failed", "This device can't reach the cloud right now.",
         "Try again"},
        {S::failed, "Something went wrong fetching this file.", "Download failed",
         "Something went wrong fetching this file.", "Try again"},
        {S::awaitingUpload, none, "Waiting on another device",
         "The device that added this file has not uploaded it yet.", "Check again"},
        {S::unavailable, none, "Not in your cloud", "Your cloud no longer has this file.", none},
        {S::blocked, none, "Can't download here", "Sign in to cloud sync to download this file.",
         "Try again"},
    };
    for (const auto& [stage, message, title, text, label] : table) {
        MediaDownloadState state;
        state.stage = stage;
        state.message = message;
        const auto notice = mediaAvailabilityNotice(std::nullopt, state, std::nullopt);
        EXPECT_EQ(notice.title, title);
        EXPECT_EQ(notice.message, text);
        EXPECT_EQ(notice.actionLabel, label);
        // A button label and the retry action come together or not at all: "Check again" and "Try
        // again" both lead to retry, and a stage without a label offers no action.
        EXPECT_EQ(notice.action,
                  label ? MediaAvailabilityAction::retry : MediaAvailabilityAction::none);
    }
}

TEST(MediaAvailability, StorageFullWinsAndProgressTexts) {
    // The state says the download failed, but the asset's stored reason, trimmed of blanks, takes
    // precedence over it.
    MediaDownloadState failed;
    failed.stage = MediaDownloadStage::failed;
    EXPECT_EQ(
        mediaAvailabilityNotice(asset(1, none, " cloud_storage_full "), failed, std::nullopt).title,
        "Not enough sync storage");
    // The file counts as too big only when it is larger than the second number: 5000 against 4999
    // is, 5000 against 5000 is not. An unknown limit, an empty file, or an asset that already has
    // a remote path gives no notice.
    EXPECT_TRUE(storageFullNotice(asset(5000), 4999));
    EXPECT_FALSE(storageFullNotice(asset(5000), 5000));
    EXPECT_FALSE(storageFullNotice(asset(5000), std::nullopt));
    EXPECT_FALSE(storageFullNotice(asset(0), 0));
    EXPECT_FALSE(storageFullNotice(asset(5000, "bucket/a1"), 1));

    MediaDownloadState idle;
    // The last argument decides how an idle state reads: with true it is shown as a download
    // already running, with false as a file that is simply not here.
    const auto autoTexts =
        mediaStatusTexts(mediaAvailabilityNotice(std::nullopt, idle, std::nullopt), idle, true);
    EXPECT_TRUE(autoTexts.progress);
    EXPECT_EQ(autoTexts.title, "Downloading");
    EXPECT_EQ(autoTexts.message, "Fetching this file from your cloud…");
    EXPECT_EQ(autoTexts.compactText, "Downloading…");
    const auto tile =
        mediaStatusTexts(mediaAvailabilityNotice(std::nullopt, idle, std::nullopt), idle, false);
    EXPECT_FALSE(tile.progress);
    EXPECT_EQ(tile.compactText, "Not on this device");

    MediaDownloadState half;
    // The percentage comes from the two byte counts: 1024 of 2048 is 50%. The long message shows
    // the sizes too, the compact text only the percentage.
    half.stage = MediaDownloadStage::downloading;
    half.receivedBytes = 1024;
    half.totalBytes = 2048;
    const auto texts =
        mediaStatusTexts(mediaAvailabilityNotice(std::nullopt, half, std::nullopt), half, false);
    EXPECT_EQ(texts.message, "1.0 KB of 2.0 KB · 50%");
    EXPECT_EQ(texts.compactText, "Downloading… 50%");
}

}  // namespace
}  // namespace kestrova::media
