// Images and files added to the next message, and notes dropped in as chat context.
#include "send_flow_fixture.h"

namespace kestrova::ai::testing {
namespace {

// Drives the ways of adding material to the next message: the picker, a drop of paths, the
// attachment sheet, raw image bytes, and notes taken in as chat context. The tests script the
// fixture's fakes through members such as `files`, `pickedPath`, `textOnly` and `selection`, then
// run flow calls to their end with wait(). Outcomes are read from the session (pending
// attachments, manual context) and from the fixture's records of toasts, dialogs, reads and picker
// openings. A replaced `deps` callback must be set before start(), which hands `deps` to the flow;
// plain members may change later because the fakes read them when called.
TEST_F(SendFlowTest, TheFifthImageIsRefusedBeforeThePickerOpens) {
    start();
    for (int i = 0; i < 4; ++i) {
        const std::string path = "/in/" + std::to_string(i) + ".png";
        files[path] = {png(16), std::nullopt};
        pickedPath = path;
        wait(flow->addImage());
    }
    EXPECT_EQ(pendingImages(), 4u);
    EXPECT_EQ(pickerOpened, 4);
    // `pickedPath` still names a readable PNG, so an opened picker would have returned a file. The
    // counter staying at 4 shows that the cap is tested before the user is asked to choose.
    wait(flow->addImage());
    EXPECT_EQ(pickerOpened, 4);
    EXPECT_EQ(toasts.back(), "You can attach up to 4 images to one message.");
    // A drop stops at the same gate.
    files["/in/more.png"] = {png(16), std::nullopt};
    wait(flow->addFiles({"/in/more.png"}));
    EXPECT_EQ(pendingImages(), 4u);
    EXPECT_EQ(toasts.back(), "You can attach up to 4 images to one message.");
}

TEST_F(SendFlowTest, TenMebibytesIsTheLargestImage) {
    start();
    struct Case {
        std::size_t size;
        bool attached;
    };
    // The limit is inclusive: 10 × 1024 × 1024 = 10485760 bytes is accepted and one byte more is
    // refused. The first image stays pending through the second round, hence the count of 1 at the
    // end.
    for (const Case c : {Case{10485760, true}, Case{10485761, false}}) {
        toasts.clear();
        const bool attached = wait(flow->attachImage(png(c.size), "big.png", "png"));
        EXPECT_EQ(attached, c.attached) << c.size;
        if (!c.attached) {
            EXPECT_EQ(toasts,
                      std::vector<std::string>{
                          "error: This image is larger than the 10 MB on-device AI limit."});
        }
    }
    EXPECT_EQ(pendingImages(), 1u);
}

TEST_F(SendFlowTest, APickedImageIsTypedAndLabelledByItsBytes) {
    start();
    files["/in/scan.jpeg"] = {png(40), std::nullopt};
    pickedPath = "/in/scan.jpeg";
    wait(flow->addImage());
    const auto pending = session->pendingAttachments();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].id, "img-1");
    // The stem comes from the path and the extension from the detected type, so scan.jpeg with PNG
    // bytes becomes scan.png.
    EXPECT_EQ(pending[0].label, "scan.png");
    EXPECT_EQ(pending[0].mimeType, "image/png");
    EXPECT_EQ(pending[0].kind, AiIngestedAttachmentKind::image);
    EXPECT_EQ(pending[0].content, "");
    EXPECT_EQ(pending[0].bytes, png(40));

    // Unknown bytes without an extension: the format message, nothing attached.
    files["/in/blob"] = {std::vector<std::uint8_t>(40, 7), std::nullopt};
    pickedPath = "/in/blob";
    wait(flow->addImage());
    // The one attachment left is the earlier scan; a refusal does not disturb what is already
    // pending.
    EXPECT_EQ(session->pendingAttachments().size(), 1u);
    EXPECT_EQ(toasts.back(), std::string("error: ") + kAiImageFormatRefused);
}

TEST_F(SendFlowTest, AHugeFileGoesToTheSizeDialogUnread) {
    start();
    // A declared size at the limit: the bytes are never asked for.
    files["/in/huge.png"] = {png(16), std::int64_t{52428800}};
    // 50 × 1024 × 1024 = 52428800, so this file sits one byte below the limit. Both files really
    // hold 16 bytes; the declared size replaces a huge buffer.
    files["/in/under.png"] = {png(16), std::int64_t{52428799}};
    wait(flow->addFiles({"/in/huge.png"}));
    EXPECT_EQ(fileSizeDialogs, std::vector<std::int64_t>{52428800});
    // The fake reader records a path before it looks the file up, so an empty list means no read
    // was even tried.
    EXPECT_TRUE(reads.empty());
    EXPECT_TRUE(toasts.empty()) << "the dialog said it";
    EXPECT_EQ(pendingImages(), 0u);

    pickedPath = "/in/huge.png";
    wait(flow->addImage());
    EXPECT_EQ(fileSizeDialogs.size(), 2u);
    EXPECT_TRUE(reads.empty());

    wait(flow->addFiles({"/in/under.png"}));
    EXPECT_EQ(fileSizeDialogs.size(), 2u);
    EXPECT_EQ(reads, std::vector<std::string>{"/in/under.png"});
    // Once read, the file counts by its real 16 bytes, which is why the 10 MB image limit does not
    // stop it.
    EXPECT_EQ(pendingImages(), 1u);
}

TEST_F(SendFlowTest, DropsKeepImagesAndStopAtTheFirstRefusal) {
    start();
    files["/in/notes.txt"] = {std::vector<std::uint8_t>{'h', 'i'}, std::nullopt};
    wait(flow->addFiles({"/in/notes.txt"}));
    EXPECT_EQ(toasts, std::vector<std::string>{"Only images can be dropped into the chat."});

    toasts.clear();
    files["/in/a.png"] = {png(16), std::nullopt};
    files["/in/b.png"] = {png(16), std::nullopt};
    textOnly = "Tiny Model";
    wait(flow->addFiles({"/in/notes.txt", "/in/a.png", "/in/b.png"}));
    // Two images were dropped but there is one toast: the first refusal ends the loop, and b.png
    // is not tried. The text file gets no message of its own when images come with it.
    EXPECT_EQ(toasts, std::vector<std::string>{"error: Tiny Model reads text only."});
    EXPECT_EQ(pendingImages(), 0u);

    textOnly.reset();
    toasts.clear();
    wait(flow->addFiles({"/in/notes.txt", "/in/a.png", "/in/b.png"}));
    EXPECT_TRUE(toasts.empty());
    EXPECT_EQ(pendingImages(), 2u);
}

TEST_F(SendFlowTest, TheAttachmentSheetOffersImagesOnly) {
    std::optional<AiAttachmentAction> choice = AiAttachmentAction::addFile;
    // `choice` is captured by reference, so each later call of the sheet answers with the value
    // the test holds at that moment; an empty one stands for a closed sheet.
    deps.attachmentOptions = [&]() -> Task<std::optional<AiAttachmentAction>> { co_return choice; };
    start();
    wait(flow->showAttachmentOptions());
    EXPECT_EQ(toasts, std::vector<std::string>{
                          "Files are not supported by on-device AI yet. Kestrova will not extract "
                          "or upload them in the background."});
    EXPECT_EQ(pickerOpened, 0);
    choice.reset();
    wait(flow->showAttachmentOptions());
    EXPECT_EQ(pickerOpened, 0);
    choice = AiAttachmentAction::addImage;
    wait(flow->showAttachmentOptions());
    EXPECT_EQ(pickerOpened, 1);
}

TEST_F(SendFlowTest, APickerFailureIsLoggedAndShown) {
    deps.pickImage = []() -> Task<std::optional<std::string>> {
        // The co_return below is never reached, but it makes this lambda a coroutine. Without it
        // the throw would leave the call itself instead of going through the task.
        throw std::runtime_error("portal gone");
        co_return std::nullopt;
    };
    start();
    wait(flow->addImage());
    EXPECT_EQ(logs, std::vector<std::string>{"Failed to pick AI attachment: portal gone"});
    EXPECT_EQ(toasts, std::vector<std::string>{"error: Could not open file picker"});
}

TEST_F(SendFlowTest, ADroppedNoteJoinsTheContextOnce) {
    notesById[7] = "Plans";
    start();
    wait(flow->addThoughtToContext(7));
    wait(flow->addThoughtToContext(9));  // not found: labelled by its id
    EXPECT_EQ(toasts, (std::vector<std::string>{"Added to chat context: Plans",
                                                "Added to chat context: Thought 9"}));
    wait(flow->addThoughtToContext(7));
    EXPECT_EQ(toasts.back(), "Thought is already in chat context.");
    const auto context = session->manualThoughtContext();
    // Notes 7 and 9 make two entries; the repeated 7 added none.
    ASSERT_EQ(context.size(), 2u);
    EXPECT_EQ(context[0].thoughtId, 7);
    EXPECT_EQ(context[0].label, "Plans");
}

TEST_F(SendFlowTest, ANoteOfASelectionBringsTheWholeSelection) {
    notesById = {{1, "One"}, {2, "Two"}, {3, "Three"}};
    start();
    selection = {1, 2, 3};
    wait(flow->addThoughtToContext(2));
    // Note 2 belongs to the selection, so all three are added under one toast instead of three,
    // and the selection is then cleared.
    EXPECT_EQ(toasts, std::vector<std::string>{"Added 3 notes to chat context"});
    EXPECT_TRUE(selection.empty());
    ASSERT_EQ(session->manualThoughtContext().size(), 3u);
    EXPECT_EQ(session->manualThoughtContext()[2].label, "Three");

    // All known already: the selection stays.
    selection = {3, 1};
    wait(flow->addThoughtToContext(1));
    EXPECT_EQ(toasts.back(), "Those thoughts are already in chat context.");
    EXPECT_EQ(selection.size(), 2u);

    // A note outside the selection goes alone.
    selection = {1, 2};
    // Had the selection {1, 2} been used, the answer would have been that those are already known.
    // Note 5 has no title in `notesById`, so its label is built from the id.
    wait(flow->addThoughtToContext(5));
    EXPECT_EQ(toasts.back(), "Added to chat context: Thought 5");
}

}  // namespace
}  // namespace kestrova::ai::testing
