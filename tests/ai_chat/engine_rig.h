// The real reply runner behind a controller, over the database rows, the real checkpoint store
// and a scripted harness. Made in a file of its own: the turn engine's headers and the
// controller's cannot meet in one file, so this header names neither.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/async/task.h"

namespace kestrova::db {
class AppDatabase;
}
namespace kestrova::ai {
class AiChatEngineReplies;
class AiTaskSessionNotifier;
class AiTurnCheckpointStore;
}  // namespace kestrova::ai

namespace kestrova::ai::testing {

struct EngineRig;

struct EngineRigParts {
    std::shared_ptr<EngineRig> rig;
    std::shared_ptr<AiChatEngineReplies> replies;
};

// `taskSession`: the working card's session of a conversation, as the app gives both the
// controller and the run the same one.
EngineRigParts makeEngineRig(
    std::shared_ptr<db::AppDatabase> database, std::shared_ptr<AiTurnCheckpointStore> store,
    std::string executorId,
    std::function<AiTaskSessionNotifier*(const std::string&)> taskSession = {});
bool harnessRunning(const EngineRig& rig);
// The reply's preparation held in one step (choosing the model, reading the privacy scope,
// assembling the turn) until released.
enum class PreparationStep { model, scope, assembly };
void holdPreparation(EngineRig& rig, PreparationStep step);
bool preparationHeld(const EngineRig& rig);
void releasePreparation(EngineRig& rig);
// Whether the active-runs registry still names a conversation.
bool runsRegistered(EngineRig& rig);
// The prompt is ready: the run saves its first checkpoint and takes the lease.
void harnessPrepared(EngineRig& rig);
void harnessText(EngineRig& rig, std::string text);
void harnessThinking(EngineRig& rig, std::string text);
void harnessComplete(EngineRig& rig);
// The model proposes a note: the run stores it as a draft of the reply.
Task<void> harnessDraft(EngineRig& rig, std::string title, std::string text);
// The harness's stream ends without a completion, as it does when its pipeline stops.
void harnessEnd(EngineRig& rig);

}  // namespace kestrova::ai::testing
