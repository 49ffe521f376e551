// g++ 12 reports the empty optional that a stream holder settles with on an error as possibly
// uninitialised; the optional is never read there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "app/ai_reply_engine_notes.h"

#include <map>
#include <memory>

#include "db/app_database.h"
#include "db/database_provider.h"
#include "db/query/sql_value.h"
#include "db/tables/ai_thought_link.h"
#include "db/tables/thought_visibility.h"
#include "features/ai/chat/providers/ai_thought_edit_offers.h"
#include "features/ai/chat/services/ai_thought_context_service.h"
#include "features/ai/cloud/providers/cloud_ai_providers.h"
#include "features/home_screen/providers/note_list_providers.h"
#include "notes/providers/repository_providers.h"
#include "notes/providers/thought_labels.h"
#include "notes/repositories/thoughts_repository.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::app {
namespace {

std::string noteTextOr(const db::ResultRow& row, std::size_t i) {
    return db::isSqlNull(row.value(i)) ? std::string() : db::readAs<std::string>(row.value(i));
}

bool sensitiveNotesHidden(ProviderContainer* c) {
    return c->read(sensitive::sensitiveAccessProvider).isHidden();
}

// The rows the labels are made of (without the long texts: a 20 MB note's whole row was 70 MB,
// read again after each save), of the open notes while their tabs are open, and of a note a label
// was asked for before its tab's opening reached the open set, until the open set next changes
// without it. Let go after that: held on, a closed note's row stayed for the rest of the session.
class OpenNoteRows {
  public:
    void setOpen(ProviderContainer& c, const std::vector<std::int64_t>& ids) {
        std::map<std::int64_t, ProviderSubscription> next;
        for (const std::int64_t id : ids) {
            if (const auto it = held_.find(id); it != held_.end()) {
                next.emplace(id, std::move(it->second));
            } else if (!next.contains(id)) {
                next.emplace(id, listenTo(c, id));
            }
        }
        held_ = std::move(next);
    }
    void holdUntilNextChange(ProviderContainer& c, std::int64_t id) {
        if (!held_.contains(id)) {
            held_.emplace(id, listenTo(c, id));
        }
    }

  private:
    static ProviderSubscription listenTo(ProviderContainer& c, std::int64_t id) {
        return c.listen(notes::thoughtHeadByIdProvider(id),
                        [](const AsyncValue<std::optional<db::Thought>>&) {});
    }
    std::map<std::int64_t, ProviderSubscription> held_;
};

const Provider<std::shared_ptr<OpenNoteRows>> openNoteRowsProvider(
    [](Ref&) { return std::make_shared<OpenNoteRows>(); }, {.name = "openNoteRowsProvider"});

}  // namespace

ai::AiCitedThoughtResolver citedThoughtResolver(std::shared_ptr<db::AppDatabase> database) {
    return [database](std::string key,
                      bool includeSensitive) -> Task<std::optional<ai::AiCitedThought>> {
        if (!database || key.empty()) {
            co_return std::nullopt;
        }
        const std::optional<std::int64_t> local = db::parseLocalThoughtKey(key);
        // The key is always a bound value, never part of the statement.
        std::string sql =
            "SELECT t.id, COALESCE(t.sync_id, ''), COALESCE(t.title, ''), t.preview, "
            "COALESCE(NULLIF(t.body_plaintext, ''), t.body, '') FROM thoughts t WHERE " +
            std::string(local ? "t.id = ?" : "t.sync_id = ?") + " AND " +
            db::visibleThoughtsSqlFilter(includeSensitive) + " LIMIT 1";
        std::vector<db::SqlValue> args{local ? db::toSqlValue(*local) : db::toSqlValue(key)};
        auto query = database->customSelect(std::move(sql), std::move(args));
        const std::vector<db::ResultRow> rows = co_await std::move(query);
        if (rows.empty()) {
            co_return std::nullopt;
        }
        const db::ResultRow& row = rows.front();
        ai::AiCitedThought found;
        found.id = db::readAs<std::int64_t>(row.value(0));
        found.syncId = noteTextOr(row, 1);
        found.title = noteTextOr(row, 2);
        if (!db::isSqlNull(row.value(3))) {
            found.preview = noteTextOr(row, 3);
        }
        found.bodyPlainText = noteTextOr(row, 4);
        co_return found;
    };
}

void fillNotePorts(ProviderContainer& container, ai::AiChatSessionPorts& ports) {
    ProviderContainer* c = &container;
    const auto database = c->read(databaseProvider);
    ports.resolveThought = citedThoughtResolver(database);
    ports.thoughtById = [c](std::int64_t id) -> Task<std::optional<ai::AiEditableThought>> {
        auto repository = c->read(notes::thoughtsRepositoryProvider);
        auto reading = repository->getThoughtById(id);
        const std::optional<db::Thought> thought = co_await std::move(reading);
        if (!thought || thought->deleted) {
            co_return std::nullopt;
        }
        co_return ai::AiEditableThought{.id = thought->id,
                                        .title = thought->title.value_or(""),
                                        .markdownBody = thought->body,
                                        .plainBody = thought->bodyPlaintext};
    };
    // An open note's label as the note's holder knows it now: the controller gathers a turn's
    // notes without waiting, so a note not read yet keeps its numbered label.
    ports.thoughtLabelSource = [c](std::int64_t id) -> std::optional<ai::AiThoughtLabelSource> {
        c->read(openNoteRowsProvider)->holdUntilNextChange(*c, id);
        const AsyncValue<std::optional<db::Thought>> value =
            c->read(notes::thoughtHeadByIdProvider(id));
        const std::optional<db::Thought>* note = value.valueOrNull();
        if (note == nullptr || !note->has_value() || (*note)->deleted) {
            return std::nullopt;
        }
        return ai::AiThoughtLabelSource{(*note)->title.value_or(""), (*note)->preview,
                                        (*note)->body};
    };
    ports.addEditProposal = [c](ai::AiThoughtEditProposal proposal) {
        std::optional<ai::AiThoughtEditOperation> operation;
        if (proposal.operation) {
            operation = ai::aiThoughtEditOperationFromName(*proposal.operation);
            if (!operation) {
                return;  // the controller only passes known names
            }
        }
        c->read(ai::aiThoughtEditProposalProvider);
        c->notifier(ai::aiThoughtEditProposalProvider)
            ->add({.id = std::move(proposal.id),
                   .thoughtId = proposal.thoughtId,
                   .operation = operation,
                   .title = std::move(proposal.newTitle),
                   .anchor = std::move(proposal.anchor),
                   .text = std::move(proposal.newText),
                   .summary = std::move(proposal.summary),
                   .noteTitle = std::move(proposal.noteTitle)});
    };
    auto contexts = std::make_shared<ai::AiThoughtContextService>(database);
    ports.resolveThoughtContext = [c, contexts](
                                      std::vector<ai::AiThoughtContextEntry> entries,
                                      std::string) -> Task<ai::AiThoughtContextResolution> {
        auto resolving = contexts->resolve(std::move(entries), !sensitiveNotesHidden(c));
        ai::AiThoughtContextResult result = co_await std::move(resolving);
        co_return ai::AiThoughtContextResolution{std::move(result.thoughtIds),
                                                 std::move(result.leftOutLabels)};
    };
    ports.cloudServiceStatus = [c]() -> std::optional<ai::CloudAiServiceStatus> {
        try {
            return c->read(ai::cloudAiAccountStateProvider)->serviceStatus();
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
}

ProviderSubscription readOpenNotesAsTheyOpen(ProviderContainer& container) {
    ProviderContainer* c = &container;
    return c->listen(
        notes::openThoughtIdsKeyProvider,
        [c](const std::string& key) {
            c->read(openNoteRowsProvider)->setOpen(*c, notes::parseThoughtIdsKey(key));
        },
        true);
}

}  // namespace kestrova::app
