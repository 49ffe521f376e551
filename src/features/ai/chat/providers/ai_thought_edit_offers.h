// Edit offers the user reviews in the chat, and the register of open editors that decides
// whether an accepted offer is applied by the note's editor or against the stored note.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/state/notifier.h"

namespace kestrova::ai {

enum class AiThoughtEditOperation { append, insertAfter, replace, replaceTable };
std::optional<AiThoughtEditOperation> aiThoughtEditOperationFromName(std::string_view name);

struct AiThoughtEditOffer {
    // The proposal: id, note, operation (none: rename only), title, anchor, text, summary.
    std::string id{};
    std::int64_t thoughtId = 0;
    std::optional<AiThoughtEditOperation> operation{};
    std::optional<std::string> title{};
    std::string anchor{};
    std::string text{};
    std::string summary{};
    bool applyRequested = false;
    // The note's title when the edit was proposed.
    std::string noteTitle{};
    friend bool operator==(const AiThoughtEditOffer&, const AiThoughtEditOffer&) = default;
};

class AiThoughtEditProposalNotifier : public Notifier<std::vector<AiThoughtEditOffer>> {
  public:
    std::vector<AiThoughtEditOffer> build() override { return {}; }
    void add(AiThoughtEditOffer proposal);
    std::optional<AiThoughtEditOffer> take(const std::string& id);
    void requestApply(const std::string& id);
};
inline const auto aiThoughtEditProposalProvider =
    NotifierProvider<AiThoughtEditProposalNotifier>({.name = "aiThoughtEditProposalProvider"});

// "edit-" + microseconds since the epoch + a counter, so two proposals queued within one
// microsecond never share an id (apply and take act on one offer only).
class AiThoughtEditProposalIds {
  public:
    std::string next(std::int64_t epochMicros);

  private:
    std::atomic<std::uint64_t> counter_{0};
};

// The process-wide sequence behind every controller's proposal ids (two controllers may queue
// proposals within one microsecond too).
std::string nextEditProposalId(std::int64_t epochMicros);

class AiMountedThoughtEditors : public Notifier<std::map<std::int64_t, int>> {
  public:
    std::map<std::int64_t, int> build() override { return {}; }
    void mount(std::int64_t thoughtId);
    void unmount(std::int64_t thoughtId);
    bool isOpen(std::int64_t thoughtId) const { return state().contains(thoughtId); }
};
inline const auto aiMountedThoughtEditorsProvider =
    NotifierProvider<AiMountedThoughtEditors>({.name = "aiMountedThoughtEditorsProvider"});

}  // namespace kestrova::ai
