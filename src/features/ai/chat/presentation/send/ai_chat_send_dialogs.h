// The dialogs the send flow and the link handler ask through: the cloud consent sheet, the
// sensitive-notes warning, the confirmation before a link of an unusual scheme opens, the
// attachment choice and the image picker. Each is modal to the window of `context` and answers
// without a nested main loop.
#pragma once

#include <gtkmm/dialog.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/task.h"
#include "features/ai/chat/presentation/send/ai_chat_send_flow.h"

namespace kestrova::ai {

inline constexpr const char* kOpenLinkTitle = "Open this link?";

// "<name> runs in the cloud" for the default cloud model: true for "Agree".
Task<bool> showCloudConsentSheet(Gtk::Widget* context, std::function<void(std::string)> openLink);
// "Turn off cloud AI?": true for "Turn off".
Task<bool> confirmTurnOffCloudAi(Gtk::Widget* context);
// "Sensitive notes will leave your device": true for "Send".
Task<bool> confirmSensitiveCloudSend(Gtk::Widget* context, const CloudChatModel& model);
// Shows the whole link and what it is before another application gets it: true for "Open".
Task<bool> confirmOpenUnusualLink(Gtk::Widget* context, std::string uri);
// The dialog behind confirmOpenUnusualLink, for tests that answer it themselves.
std::shared_ptr<Gtk::Dialog> makeOpenLinkDialog(Gtk::Window* parent, const std::string& uri);
// "Add image" / "Add file"; none when dismissed.
Task<std::optional<AiAttachmentAction>> showAiAttachmentOptions(Gtk::Widget* context);
// One image file; none when cancelled.
Task<std::optional<std::string>> pickAiImageFile(Gtk::Widget* context);

}  // namespace kestrova::ai
