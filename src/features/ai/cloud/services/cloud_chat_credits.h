// The credits a conversation's cloud replies have cost so far, as the database sums them.
#pragma once

#include <string>

#include "core/async/stream.h"
#include "core/state/family.h"
#include "core/state/stream_provider.h"

namespace kestrova::db {
class AppDatabase;
}

namespace kestrova::ai {

// The summed cloud cost of the conversation's live messages in credits, again on every change.
Stream<double> aiChatCreditsUsed(db::AppDatabase& database, std::string conversationId);

// The same for the app's database, by conversation id; let go when nothing watches it.
extern const Family<StreamProvider<double>, std::string> aiChatCreditsUsedProvider;

}  // namespace kestrova::ai
