// Images and files added to the next message, and notes dropped in as chat context.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "core/log/debug_log.h"
#include "features/ai/chat/presentation/send/ai_chat_send_flow.h"
#include "features/ai/harness/tasks/ai_task_session.h"
#include "notes/services/thought_bulk_actions.h"

namespace kestrova::ai {
namespace {

// None means the size could not be read, not that the file is too large: callers go on to read the
// file and check its length then.
std::optional<std::int64_t> sizeOnDisk(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(size);
}

// An empty file gives an empty vector rather than none, so callers test for both.
std::optional<std::vector<std::uint8_t>> readOnDisk(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

// The text after the last dot, in its original case: "a.tar.gz" gives "gz", and "scan" or "scan."
// gives an empty string.
std::string extensionOfName(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

}  // namespace

// Returns why another image may not be added, as the toast's text and its error flag, or none when
// one may. It changes nothing, so it can be asked before each image.
std::optional<std::pair<std::string, bool>> AiChatSendFlow::imageGate(
    const std::shared_ptr<AiChatSessionController>& session) const {
    const AiChatModelSettings settings = session->currentSettings();
    // All three must hold for the cloud model to answer. With no availability callback the
    // on-device model is assumed, and its text-only rule applies.
    const bool cloudAnswers = isCloudChatModelId(settings.chatModelId) && deps_.cloudAiAvailable &&
                              deps_.cloudAiAvailable();
    if (!cloudAnswers && deps_.textOnlyModel) {
        if (const auto name = deps_.textOnlyModel(settings)) {
            return std::pair{*name + " reads text only.", true};
        }
    }
    // Only attachments that carry image bytes count towards the limit: with three of them a fourth
    // is let in, with four the next is refused.
    const auto pending = session->pendingAttachments();
    const auto images = std::count_if(pending.begin(), pending.end(),
                                      [](const auto& a) { return a.hasImageBytes(); });
    if (static_cast<std::size_t>(images) >= kAiImagesPerMessage) {
        return std::pair{std::string(kAiImageLimitReached), false};
    }
    return std::nullopt;
}

Task<void> AiChatSendFlow::showAttachmentOptions() {
    auto self = shared_from_this();
    if (!deps_.attachmentOptions) {
        co_return;
    }
    auto asking = deps_.attachmentOptions();
    const std::optional<AiAttachmentAction> choice = co_await std::move(asking);
    // The dialog may have been closed without a choice, or the view may have gone while it was
    // open.
    if (!choice || !shown()) {
        co_return;
    }
    if (*choice == AiAttachmentAction::addImage) {
        auto adding = addImage();
        co_await std::move(adding);
        co_return;
    }
    toast(
        "Files are not supported by on-device AI yet. Kestrova will not extract or upload them in "
        "the background.");
}

// The gate comes before the picker, so the user is not sent to choose a file that would be
// refused. After the picker closes, the view is checked again, then the size, then the bytes, and
// attachImage does the rest.
Task<void> AiChatSendFlow::addImage() {
    auto self = shared_from_this();
    const auto session = current();
    if (!session) {
        co_return;
    }
    if (const auto refusal = imageGate(session)) {
        toast(refusal->first, refusal->second);
        co_return;
    }
    std::optional<std::string> path;
    try {
        if (deps_.pickImage) {
            auto picking = deps_.pickImage();
            path = co_await std::move(picking);
        }
    } catch (...) {
        log("Failed to pick AI attachment: " + describeError(std::current_exception()));
        if (shown()) {
            toast("Could not open file picker", true);
        }
        co_return;
    }
    if (!path || path->empty() || !shown()) {
        co_return;
    }
    const std::optional<std::int64_t> size = (deps_.fileSize ? deps_.fileSize : sizeOnDisk)(*path);
    // The answer of the dialog is not used: the file is refused whether or not a dialog is set. A
    // file of 52428799 bytes is still read, one of 52428800 is not.
    if (size && *size >= kAiPickedFileLimit) {
        if (deps_.confirmFileSize) {
            auto confirming = deps_.confirmFileSize(*size);
            co_await std::move(confirming);
        }
        co_return;
    }
    std::optional<std::vector<std::uint8_t>> bytes =
        (deps_.readFile ? deps_.readFile : readOnDisk)(*path);
    // The length is checked again on the bytes themselves, since the size may have been unknown or
    // the file may have grown after it was measured.
    if (!bytes || bytes->empty() ||
        static_cast<std::int64_t>(bytes->size()) >= kAiPickedFileLimit) {
        toast(kAiImageUnreadable, true);
        co_return;
    }
    // A picked file's name may say what its bytes do not: its extension is the fallback only.
    const std::string name = std::filesystem::path(*path).filename().string();
    // For "IMG_1.jpeg" this passes the full name for the label and "jpeg" as the fallback type.
    auto attaching = attachImage(std::move(*bytes), name, extensionOfName(name));
    co_await std::move(attaching);
}

// Loads the dropped paths one at a time and hands the readable ones to addDroppedImages together.
// Unreadable, empty and oversized files are left out without stopping the others.
Task<void> AiChatSendFlow::addFiles(std::vector<std::string> paths) {
    auto self = shared_from_this();
    auto sizeOf = deps_.fileSize ? deps_.fileSize : sizeOnDisk;
    auto read = deps_.readFile ? deps_.readFile : readOnDisk;
    std::vector<AiPickedFile> files;
    // Remembers that a file was turned away for its size, so that the "only images" toast does not
    // give a wrong reason for it.
    bool refusedBySize = false;
    for (const std::string& path : paths) {
        // The size comes first: a huge file is refused without being loaded.
        const std::optional<std::int64_t> size = sizeOf(path);
        if (size && *size >= kAiPickedFileLimit) {
            refusedBySize = true;
            if (deps_.confirmFileSize) {
                auto confirming = deps_.confirmFileSize(*size);
                co_await std::move(confirming);
            }
            if (!shown()) {
                co_return;
            }
            continue;
        }
        std::optional<std::vector<std::uint8_t>> bytes = read(path);
        if (!bytes || bytes->empty() ||
            static_cast<std::int64_t>(bytes->size()) >= kAiPickedFileLimit) {
            continue;
        }
        files.push_back({std::filesystem::path(path).filename().string(), std::move(*bytes)});
    }
    if (files.empty()) {
        // Two unreadable paths get this toast; one unreadable and one oversized path do not, and
        // neither does an empty list.
        if (!refusedBySize && !paths.empty() && shown()) {
            toast("Only images can be dropped into the chat.");
        }
        co_return;
    }
    auto adding = addDroppedImages(std::move(files));
    co_await std::move(adding);
}

// Filters by size, then by image signature, and attaches what is left in order. Files without a
// signature are dropped silently as long as one image remains: two images and a text file attach
// the two images.
Task<void> AiChatSendFlow::addDroppedImages(std::vector<AiPickedFile> files) {
    auto self = shared_from_this();
    if (!shown()) {
        co_return;
    }
    // Data handed over whole (an image dragged from another application) is checked here.
    std::vector<AiPickedFile> sized;
    for (AiPickedFile& file : files) {
        const auto size = static_cast<std::int64_t>(file.bytes.size());
        if (size < kAiPickedFileLimit) {
            sized.push_back(std::move(file));
        } else if (deps_.confirmFileSize) {
            auto confirming = deps_.confirmFileSize(size);
            co_await std::move(confirming);
            if (!shown()) {
                co_return;
            }
        }
    }
    // Moving an element out leaves its slot in `files`, so the list is still non-empty if anything
    // came in. Nothing left in `sized` then means that every file was refused for its size, and
    // the "only images" toast would be wrong.
    if (sized.empty() && !files.empty()) {
        co_return;
    }
    files = std::move(sized);
    std::erase_if(files, [](const AiPickedFile& f) { return !hasImageSignature(f.bytes); });
    if (files.empty()) {
        toast("Only images can be dropped into the chat.");
        co_return;
    }
    for (AiPickedFile& file : files) {
        // Session, view and gate are asked anew for each image, because each attached image
        // changes the count. With three images pending and two dropped, the first goes in and the
        // second meets the limit toast.
        const auto session = current();
        if (!shown() || !session) {
            co_return;
        }
        if (const auto refusal = imageGate(session)) {
            toast(refusal->first, refusal->second);
            co_return;
        }
        // Dropped bytes already carry a signature, so no extension is needed.
        auto attaching = attachImage(std::move(file.bytes), file.name, "");
        // The first failure ends the batch: if the second of three images is refused, the first
        // stays attached and the third is not tried.
        if (!co_await std::move(attaching)) {
            co_return;
        }
    }
}

// Normalises the bytes and appends them to the session's pending attachments; true only when the
// image was added. It does not count images, so callers ask imageGate first.
Task<bool> AiChatSendFlow::attachImage(std::vector<std::uint8_t> bytes, std::string fileName,
                                       std::string extension) {
    auto self = shared_from_this();
    AiNormalizedImage image;
    try {
        image = deps_.images.normalize(std::move(bytes), extension);
    } catch (const AiImageConversionError& error) {
        const std::string message = error.what();
        toast(message.empty() ? "Could not convert the selected image." : message, true);
        co_return false;
    }
    // The limit applies to the normalised bytes, not the file's: a 20 MB BMP passes if its PNG is
    // small enough. Exactly 10485760 bytes is still accepted.
    if (static_cast<std::int64_t>(image.bytes.size()) > kAiImageByteLimit) {
        toast(kAiImageTooLarge, true);
        co_return false;
    }
    const auto session = current();
    if (!shown() || !session) {
        co_return false;
    }
    AiIngestedAttachment attachment;
    attachment.id = deps_.newId ? deps_.newId() : randomUuid();
    // The label takes the extension of the normalised bytes, so a converted "scan.bmp" is shown as
    // "scan.png".
    attachment.label = aiImageLabel(fileName, image.extension);
    attachment.kind = AiIngestedAttachmentKind::image;
    attachment.mimeType = image.mimeType;
    attachment.bytes = std::move(image.bytes);
    // The setter is given the whole list, so the new image goes on the end of a copy of the
    // current one.
    std::vector<AiIngestedAttachment> pending = session->pendingAttachments();
    pending.push_back(std::move(attachment));
    session->setPendingAttachments(std::move(pending));
    co_return true;
}

// Adding one note of a larger selection adds the whole selection. With 3, 7 and 9 selected, adding
// 7 adds all three, while adding 5 adds only 5.
Task<void> AiChatSendFlow::addThoughtToContext(std::int64_t thoughtId) {
    auto self = shared_from_this();
    const std::vector<std::int64_t> selection =
        deps_.multiSelection ? deps_.multiSelection() : std::vector<std::int64_t>{};
    if (selection.size() > 1 &&
        std::find(selection.begin(), selection.end(), thoughtId) != selection.end()) {
        auto adding = addThoughtsToContext(selection);
        co_await std::move(adding);
        co_return;
    }
    const auto session = current();
    if (!session) {
        co_return;
    }
    const auto context = session->manualThoughtContext();
    if (std::any_of(context.begin(), context.end(),
                    [&](const auto& c) { return c.thoughtId == thoughtId; })) {
        toast("Thought is already in chat context.");
        co_return;
    }
    std::optional<AiThoughtLabelSource> source;
    if (deps_.thoughtLabelSource) {
        auto reading = deps_.thoughtLabelSource(thoughtId);
        source = co_await std::move(reading);
    }
    // The label lookup may have suspended, and the view or this session may have ended meanwhile.
    if (!shown() || session->isDisposed()) {
        co_return;
    }
    const std::string label = thoughtContextLabel(thoughtId, source);
    // Read again rather than reusing `context`, which was taken before the wait; writing that back
    // would lose notes added in between.
    auto next = session->manualThoughtContext();
    next.push_back({thoughtId, label, ""});
    session->setManualThoughtContext(std::move(next));
    toast("Added to chat context: " + label);
}

// Adds the notes not yet in the context in one update, in the order given. Labels are gathered
// first and the session is written only once, after the last wait.
Task<void> AiChatSendFlow::addThoughtsToContext(std::vector<std::int64_t> ids) {
    auto self = shared_from_this();
    const auto session = current();
    if (!session) {
        co_return;
    }
    std::set<std::int64_t> known;
    for (const auto& c : session->manualThoughtContext()) {
        known.insert(c.thoughtId);
    }
    std::vector<AiThoughtContextAttachment> added;
    for (const std::int64_t id : ids) {
        // insert() reports false both for a note already in the context and for an id repeated in
        // `ids`. With 9 in the context, the ids 4, 4, 9 add a single 4.
        if (!known.insert(id).second) {
            continue;
        }
        std::optional<AiThoughtLabelSource> source;
        if (deps_.thoughtLabelSource) {
            auto reading = deps_.thoughtLabelSource(id);
            source = co_await std::move(reading);
        }
        added.push_back({id, thoughtContextLabel(id, source), ""});
    }
    if (!shown() || session->isDisposed()) {
        co_return;
    }
    // Also reached with an empty `ids`. The selection is kept here; it is cleared only once
    // something was added.
    if (added.empty()) {
        toast("Those thoughts are already in chat context.");
        co_return;
    }
    const std::size_t count = added.size();
    // Taken fresh after the waits, so that changes made to the context meanwhile survive.
    auto next = session->manualThoughtContext();
    next.insert(next.end(), added.begin(), added.end());
    session->setManualThoughtContext(std::move(next));
    if (deps_.clearMultiSelection) {
        deps_.clearMultiSelection();
    }
    toast("Added " + notes::noteCountLabel(count) + " to chat context");
}

}  // namespace kestrova::ai
