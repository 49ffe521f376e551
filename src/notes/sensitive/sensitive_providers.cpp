/*
 * Ties the sensitive vault to the provider container and derives from it which notes are hidden
 * and which chats must be marked. The vault reports state changes through a listener, and the
 * access level follows that state. While access is hidden, the note predicate waits for the
 * sensitive scope and asks it about each note. Separately, a watched query finds unmarked chats of
 * sensitive notes, and a background task marks them one by one.
 */
#include "notes/sensitive/sensitive_providers.h"

#include <utility>

#include "core/async/stream_subscription.h"
#include "core/log/debug_log.h"
#include "db/tables/ai_chat_edits.h"

namespace kestrova::sensitive {

SensitiveVaultState SensitiveVaultNotifier::build() {
    if (!vault_ || vault_->isDisposed()) {
        // The vault receives only a raw pointer to the gate, so pins_ has to keep the gate alive
        // as long as the vault may use it. The default provider gives a null gate.
        pins_ = ref().read(sensitivePinGateProvider);
        vault_ =
            std::make_shared<SensitiveVault>(ref().read(sensitiveVaultConfigProvider), pins_.get());
        vault_->setListener([this](const SensitiveVaultState& state) { setState(state); });
        // Sensitive notes start hidden whatever an older version stored. Opening the store may
        // fail (an unreadable file); the vault must come up all the same.
        removeRetiredSensitivePreference([this] { return ref().read(preferencesStoreProvider); });
    }
    // The callback holds its own reference, so it disposes this vault even if vault_ has changed.
    // The listener captures this, so clearing it cuts the vault's link back to the notifier.
    ref().onDispose([vault = vault_] {
        vault->dispose();
        vault->setListener({});
    });
    return vault_->state();
}

void SensitiveVaultNotifier::onLifecycleChanged(AppLifecycleState state) {
    if (!mounted()) {
        return;
    }
    // Reported before the vault reacts, so anything recomputed on a vault change already sees the
    // new lifecycle state.
    ref().notifier(reportedLifecycleProvider)->report(state);
    vault_->onLifecycleChanged(state);
}

void SensitiveVaultNotifier::hide() {
    if (mounted()) {
        vault_->hide();
    }
}

Task<SensitiveUnlockResult> SensitiveVaultNotifier::unlock(std::optional<std::string> pin) {
    // The vault and its PIN store stay alive for the whole check, even if the container goes.
    const std::shared_ptr<SensitiveVault> vault = vault_;
    const std::shared_ptr<SensitivePinGate> pins = pins_;
    auto unlocking = vault->unlock(std::move(pin));
    co_return co_await std::move(unlocking);
}

const StreamProvider<SensitiveScope> sensitiveScopeProvider(
    [](Ref& ref) {
        const std::shared_ptr<db::AppDatabase> database = ref.watch(databaseProvider);
        ref.onDispose([database] {});  // the stream borrows the database
        return watchSensitiveScope(*database);
    },
    {.name = "sensitiveScopeProvider"});

namespace {

// A true result means the note is to be left out. While access is shown, the scope is not needed
// and the predicate returns at once.
Task<ThoughtPredicate> vaultHidesThought(Ref ref) {
    if (!ref.watch(sensitiveAccessProvider).isHidden()) {
        co_return ThoughtPredicate([](const db::Thought&) { return false; });
    }
    auto waiting = ref.future(sensitiveScopeProvider);
    const SensitiveScope scope = co_await std::move(waiting);
    co_return ThoughtPredicate(
        [scope](const db::Thought& note) { return scope.hidesThought(note); });
}

Task<void> markChats(std::shared_ptr<db::AppDatabase> database,
                     std::vector<std::string> conversationIds) {
    for (std::string& id : conversationIds) {
        auto marking = db::markAiChatSensitive(*database, std::move(id));
        co_await std::move(marking);
    }
}

}  // namespace

const FutureProvider<ThoughtPredicate> vaultHidesThoughtProvider(
    vaultHidesThought, {.name = "vaultHidesThoughtProvider"});

// Builds one placeholder pair per link: 2 links give (?, ?), (?, ?) and need four arguments. At
// least one link is required, since an empty VALUES list is not valid SQL.
std::string noteChatSensitivitySql(std::size_t links) {
    std::string values;
    for (std::size_t i = 0; i < links; ++i) {
        values += i ? ", (?, ?)" : "(?, ?)";
    }
    return "WITH links(thought_id, conversation_id) AS (VALUES " + values +
           ")\nSELECT DISTINCT links.conversation_id AS conversation_id\nFROM links\n"
           "JOIN thoughts t ON t.id = links.thought_id\n"
           "JOIN ai_chats c ON c.conversation_id = links.conversation_id\n"
           "WHERE t.deleted = 0 AND c.deleted = 0 AND c.is_sensitive = 0\n  AND " +
           sensitiveThoughtSql("t") + "\nORDER BY links.conversation_id";
}

namespace {

// The order, note id and then conversation id, must match the columns of links in
// noteChatSensitivitySql.
std::vector<db::SqlValue> linkArgs(const ThoughtAiChatMemory& memory) {
    std::vector<db::SqlValue> args;
    for (const auto& [thoughtId, conversationId] : memory) {
        args.emplace_back(thoughtId);
        args.emplace_back(conversationId);
    }
    return args;
}

std::vector<std::string> conversationIdsOf(const std::vector<db::ResultRow>& rows) {
    std::vector<std::string> ids;
    for (const db::ResultRow& row : rows) {
        ids.push_back(row.read<std::string>("conversation_id"));
    }
    return ids;
}

}  // namespace

const Provider<bool> noteChatSensitivityProvider(
    [](Ref& ref) {
        const ThoughtAiChatMemory memory = ref.watch(thoughtAiChatMemoryProvider);
        if (memory.empty()) {
            return false;
        }
        const std::shared_ptr<db::AppDatabase> database = ref.watch(databaseProvider);
        // Starts without a value, so the first result counts as new, even an empty one.
        auto last = std::make_shared<std::optional<std::vector<std::string>>>();
        auto rows = database->watchCustom(noteChatSensitivitySql(memory.size()), linkArgs(memory),
                                          {"thoughts", "rivers", "ai_chats"});
        auto subscription = std::make_shared<StreamSubscription>(rows.listen(
            [database, last](const std::vector<db::ResultRow>& emitted) {
                std::vector<std::string> ids = conversationIdsOf(emitted);
                // Marking a chat changes ai_chats, which the query watches. After ["a"] is marked
                // the result becomes [], which is remembered but starts no task, so a later ["a"]
                // is handled again. An identical repeat is dropped.
                if (*last == ids) {
                    return;
                }
                *last = ids;
                if (!ids.empty()) {
                    spawn(markChats(database, std::move(ids)), "mark chats of sensitive notes");
                }
            },
            [](std::exception_ptr error) {
                debugLog("Could not mark the chat of a sensitive note: " + describeError(error));
            }));
        // The callback also owns the subscription, keeping it alive until disposal cancels it.
        ref.onDispose([subscription] { subscription->cancel(); });
        return true;
    },
    {.name = "noteChatSensitivityProvider"});

}  // namespace kestrova::sensitive
