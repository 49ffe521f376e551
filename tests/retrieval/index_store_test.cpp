/*
 * Exercises the tables behind local retrieval through the repository and the source sync service,
 * then checks the rows with plain SQL. A snapshot becomes an entry, is cut into chunks, and queues
 * a job for each chunk that needs a vector; jobs are then claimed, failed, retried, completed and
 * purged as a hand-moved clock advances. The sync tests start one step earlier, from notes and
 * chat messages. A shared fixture holds the database, the clock and an enabled repository, and
 * some tests add a disabled repository on the same database.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "core/async/completer.h"
#include "features/ai/retrieval/chunking/ai_chunker.h"
#include "features/ai/retrieval/chunking/structured_document.h"

#include "features/ai/retrieval/models/ai_embedding.h"
#include "features/ai/retrieval/services/ai_retrieval_index_repository.h"
#include "features/ai/retrieval/services/ai_retrieval_source_sync_service.h"
#include "features/ai/retrieval/services/retrieval_rows.h"
#include "retrieval_test_support.h"

namespace kestrova::retrieval {
namespace {

using namespace testing;

// Takes the completer by value while readWhileIndexing keeps its own copy, so the test depends on
// copies sharing one state.
Task<void> indexThenSignal(std::shared_ptr<AiRetrievalIndexRepository> repo,
                           AiRetrievalSourceSnapshot snapshot, Completer<int> indexed) {
    auto writing = repo->upsertSnapshot(std::move(snapshot));
    indexed.complete(co_await std::move(writing));
}

// The defaults are the failing answers, so a result that was never filled in cannot pass the test.
struct ReadDuringIndex {
    bool indexedBeforeRead = true;
    int written = 0;
};

// Starts indexing the snapshot, then reads from the same database as opening a note would.
Task<ReadDuringIndex> readWhileIndexing(std::shared_ptr<AiRetrievalIndexRepository> repo,
                                        db::AppDatabase* db, AiRetrievalSourceSnapshot snapshot) {
    Completer<int> indexed;
    spawn(indexThenSignal(repo, std::move(snapshot), indexed));
    auto reading = db->customSelect("SELECT COUNT(*) AS n FROM thoughts");
    co_await std::move(reading);
    ReadDuringIndex out;
    // Must be sampled straight after the read and before the future is awaited; after that await
    // it would be true in every run.
    out.indexedBeforeRead = indexed.isCompleted();
    out.written = co_await indexed.future();
    co_return out;
}

// Members are initialised in the order declared: the repository is built from the database and the
// clock, so it has to stay below both. It is also destroyed before them.
class IndexStoreTest : public ::testing::Test {
  protected:
    std::unique_ptr<db::AppDatabase> db = openTestDatabase();
    // Seconds since the epoch, held behind a shared pointer so that moving the time in a test is
    // seen at once by each repository made here. Being atomic, it may be read from another thread
    // meanwhile.
    std::shared_ptr<std::atomic<std::int64_t>> now =
        std::make_shared<std::atomic<std::int64_t>>(1'800'000'000);
    std::shared_ptr<AiRetrievalIndexRepository> makeRepo(bool enabled) {
        auto clock = now;
        return std::make_shared<AiRetrievalIndexRepository>(
            *db, enabled, [clock] { return DateTime::fromSeconds(clock->load(), true); });
    }
    std::shared_ptr<AiRetrievalIndexRepository> repo = makeRepo(true);

    // The entry key and source time are fixed, so repeated upserts address the same entry and
    // differ only in what the test changes. Its chunks are named thought:1#0, thought:1#1 and so
    // on.
    AiRetrievalSourceSnapshot snapshot(std::string body, std::string title = "Title") {
        AiRetrievalSourceSnapshot s;
        s.entryKey = "thought:1";
        s.sourceEntityId = "1";
        s.title = std::move(title);
        s.content = std::move(body);
        s.keywords = "k";
        s.sourceUpdatedAt = DateTime::fromSeconds(1000, true);
        s.sourceFormat = AiRetrievalSourceFormat::markdown;
        return s;
    }
    // The query has to name its result n and return at least one row, because front() is undefined
    // on an empty result. A plain COUNT(*) always returns one row.
    std::int64_t count(const std::string& sql) {
        auto found = wait(db->customSelect(sql));
        return rows::integer(found.front(), "n");
    }
    // Reads the column named v as text, which is why queries for numbers cast them first.
    std::vector<std::string> column(const std::string& sql) {
        std::vector<std::string> out;
        for (const auto& row : wait(db->customSelect(sql))) {
            out.push_back(rows::text(row, "v"));
        }
        return out;
    }
    // Storing vectors this way does not finish the queued jobs, so they are marked complete by
    // hand. Jobs found pending later then come from the next change alone.
    void embedAll() {
        for (const auto& key : column("SELECT chunk_key AS v FROM ai_retrieval_chunks")) {
            std::vector<float> v(768, 0.5f);
            wait(repo->storeEmbedding(key, v, currentEmbeddingSpace().id, 1, 10, false));
        }
        wait(db->customUpdate("UPDATE ai_retrieval_jobs SET status = 'complete'", {},
                              {{"ai_retrieval_jobs", db::UpdateKind::update}}));
    }
};

TEST_F(IndexStoreTest, AReadGoesFirstWhileALongNoteIsCut) {
    // One paragraph of single-newline lines, as a pasted log gives: seconds of cutting, which
    // must not keep the database from the user's reads.
    std::string log;
    // Grows to about three million characters, so cutting takes long enough for the read to
    // overtake it.
    for (int i = 0; log.size() < 3'000'000; ++i) {
        log += "01:32:" + std::to_string(i % 60) + " request " + std::to_string(i) + " served\n";
    }
    const auto result = wait(readWhileIndexing(repo, db.get(), snapshot(log)));
    EXPECT_FALSE(result.indexedBeforeRead);
    EXPECT_EQ(result.written, 1);
    // Cutting the same text directly gives the expected chunks. The count and the last chunk are
    // compared, so a lost tail would show.
    const auto expected = AiChunker().chunk(StructuredDocument::fromMarkdown(log));
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM ai_retrieval_chunks"),
              static_cast<std::int64_t>(expected.size()));
    EXPECT_EQ(column("SELECT chunk_text AS v FROM ai_retrieval_chunks ORDER BY chunk_index "
                     "DESC LIMIT 1"),
              std::vector<std::string>{expected.back().text});
    // Stale again (a new chunking of the same text): the pass cuts it away from the worker too.
    wait(db->customUpdate("UPDATE ai_retrieval_entries SET chunking_version = 0", {},
                          {{"ai_retrieval_entries", db::UpdateKind::update}}));
    EXPECT_EQ(wait(repo->rechunkStaleEntries(10)), 1);
    // The count is unchanged, so the recut replaced the old rows rather than adding to them.
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM ai_retrieval_chunks"),
              static_cast<std::int64_t>(expected.size()));
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM ai_retrieval_entries WHERE chunking_version = 0"),
              0);
}

TEST_F(IndexStoreTest, WritesOnceThenNothing) {
    // A blank body writes nothing, even though the snapshot has a title.
    EXPECT_EQ(wait(repo->upsertSnapshot(snapshot("  "))), 0);
    EXPECT_EQ(wait(repo->upsertSnapshot(snapshot("Body text"))), 1);
    // An identical snapshot is recognised and reports no write, so repeated syncs queue no extra
    // work.
    EXPECT_EQ(wait(repo->upsertSnapshot(snapshot("Body text"))), 0);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM ai_retrieval_chunks"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM ai_retrieval_jobs WHERE status = 'pending'"), 1);
    const auto payload = column("SELECT payload AS v FROM ai_retrieval_jobs");
    // Compared as a whole string, so field order and spacing count too. The title is part of the
    // text to be embedded.
    EXPECT_EQ(payload[0],
              "{\"text\":\"title: Title | text: Body text\",\"chunkKey\":\"thought:1#0\","
              "\"embeddingSpaceId\":\"embeddinggemma-gguf-q8-768-r1\","
              "\"embeddingVersion\":1,\"operation\":\"upsert\"}");
}

TEST_F(IndexStoreTest, KeywordOnlyChangeAndCreationTimeKept) {
    wait(repo->upsertSnapshot(snapshot("Body text")));
    const auto created = column("SELECT CAST(created_at AS TEXT) AS v FROM ai_retrieval_entries");
    *now += 500;
    auto changed = snapshot("Body text");
    changed.keywords = "other words";
    // Keywords are stored on the entry and not in the chunks, so the entry counts as written while
    // chunks and jobs stay as they were. The clock moved 500 seconds, so a rewritten chunk would
    // carry the new time.
    EXPECT_EQ(wait(repo->upsertSnapshot(changed)), 1);
    // No rechunk: the one job was not refreshed and the chunk row was not rewritten.
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM ai_retrieval_chunks WHERE updated_at = " +
                    std::to_string(now->load())),
              0);
    EXPECT_EQ(column("SELECT CAST(created_at AS TEXT) AS v FROM ai_retrieval_entries"), created);
    EXPECT_EQ(column("SELECT CAST(updated_at AS TEXT) AS v FROM ai_retrieval_entries")[0],
              std::to_string(now->load()));
}

TEST_F(IndexStoreTest, RechunkReusesUnchangedVectors) {
    auto words = [](const std::string& word, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) {
            out += word + " ";
        }
        return out;
    };
    // Each heading with its 300 words becomes a chunk of its own, hence two vectors. The second
    // version changes only the part under the second heading.
    const std::string first = "# One\n" + words("alpha", 300) + "\n# Two\n" + words("beta", 300);
    wait(repo->upsertSnapshot(snapshot(first)));
    embedAll();
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM ai_retrieval_embeddings"), 2);
    const std::string second = "# One\n" + words("alpha", 300) + "\n# Two\n" + words("gamma", 300);
    EXPECT_EQ(wait(repo->upsertSnapshot(snapshot(second))), 1);
    // The unchanged first chunk keeps its vector; only the second gets a job.
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM ai_retrieval_embeddings"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM ai_retrieval_jobs WHERE status = 'pending'"), 1);
    EXPECT_TRUE(repo->changedChunkKeys().contains("thought:1#0"));
    // A new title: no reuse at all.
    wait(repo->upsertSnapshot(snapshot(second, "Renamed")));
    // The title goes into the embedded text of each chunk, so a rename makes the old vectors wrong
    // even where the body is the same.
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM ai_retrieval_embeddings"), 0);
}

TEST_F(IndexStoreTest, JobQueue) {
    wait(repo->upsertSnapshot(snapshot("Body text")));
    const auto created = column("SELECT CAST(created_at AS TEXT) AS v FROM ai_retrieval_jobs");
    *now += 30;
    // Clearing the hash makes the entry stale without touching its text. Queueing it again must
    // refresh the existing job in place: still one row, with its first creation time.
    wait(db->customUpdate("UPDATE ai_retrieval_entries SET embedded_content_hash = NULL", {},
                          {{"ai_retrieval_entries", db::UpdateKind::update}}));
    wait(repo->rechunkStaleEntries(10));
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM ai_retrieval_jobs"), 1);
    EXPECT_EQ(column("SELECT CAST(created_at AS TEXT) AS v FROM ai_retrieval_jobs"), created);

    EXPECT_TRUE(wait(repo->claimPendingJobs(0)).empty());
    auto claimed = wait(repo->claimPendingJobs(5));
    ASSERT_EQ(claimed.size(), 1u);
    // A claimed job is running and cannot be handed out twice.
    EXPECT_TRUE(wait(repo->claimPendingJobs(5)).empty());
    *now += 119;
    // A running job counts as stuck after about 120 seconds: at 119 it is left alone, at 121 it
    // returns to the queue.
    EXPECT_EQ(wait(repo->resetStuckJobs()), 0);
    *now += 2;
    EXPECT_EQ(wait(repo->resetStuckJobs()), 1);
    claimed = wait(repo->claimPendingJobs(5));
    wait(repo->markJobFailed(claimed[0].id, "boom"));
    // A failed job has to wait too. It cannot be queued again at once, but can after 121 seconds.
    EXPECT_EQ(wait(repo->requeueFailedJobs(5)), 0);
    *now += 121;
    EXPECT_EQ(wait(repo->requeueFailedJobs(5)), 1);
    claimed = wait(repo->claimPendingJobs(5));
    wait(repo->completeJob(claimed[0].id, claimed[0].entryKey));
    *now += 21599;
    // Completed jobs are kept for about six hours, 21600 seconds: one second short purges nothing,
    // one second past removes the row.
    EXPECT_EQ(wait(repo->purgeCompletedJobs()), 0);
    *now += 2;
    EXPECT_EQ(wait(repo->purgeCompletedJobs()), 1);
}

TEST_F(IndexStoreTest, StoreEmbeddingChecksTheSpace) {
    wait(repo->upsertSnapshot(snapshot("Body text")));
    const auto& space = currentEmbeddingSpace();
    // Each case breaks one property of the space and keeps the other two: the vector size, the id,
    // then the version. The message describes the vector that was offered.
    struct Case {
        std::string space;
        int version;
        std::size_t size;
        std::string message;
    };
    const Case cases[] = {
        {space.id, 1, 767,
         "Refusing an incompatible vector for " + space.id + ": " + space.id + " r1, 767D."},
        {"other", 1, 768, "Refusing an incompatible vector for " + space.id + ": other r1, 768D."},
        {space.id, 2, 768,
         "Refusing an incompatible vector for " + space.id + ": " + space.id + " r2, 768D."},
    };
    for (const auto& c : cases) {
        try {
            wait(repo->storeEmbedding("thought:1#0", std::vector<float>(c.size, 1.0f), c.space,
                                      c.version, 1, false));
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here, and GoogleTest reports it as a failure.
            ADD_FAILURE() << "accepted " << c.message;
        } catch (const std::logic_error& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
    // The refusals left no row behind.
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM ai_retrieval_embeddings"), 0);
}

TEST_F(IndexStoreTest, SplitTruncatedChunk) {
    wait(repo->upsertSnapshot(snapshot("alpha beta gamma delta")));
    // A limit of 0 leaves nothing to keep, so the chunk is not split.
    EXPECT_FALSE(wait(repo->splitTruncatedChunk("thought:1#0", 0)));
    // No prefix: 12 characters keep "alpha beta g", split at the space before "gamma".
    EXPECT_TRUE(wait(repo->splitTruncatedChunk("thought:1#0", 12)));
    EXPECT_EQ(column("SELECT chunk_text AS v FROM ai_retrieval_chunks ORDER BY chunk_index"),
              (std::vector<std::string>{"alpha beta", "gamma delta"}));
    // The offset is that of the space where the text was cut: "alpha" fills 0 to 4, a space 5,
    // "beta" 6 to 9. The chunk text is trimmed of that space, but the offset is not moved past it.
    EXPECT_EQ(column("SELECT CAST(start_offset AS TEXT) AS v FROM ai_retrieval_chunks ORDER BY "
                     "chunk_index")[1],
              "10");
}

TEST_F(IndexStoreTest, DisabledEmbeddingsQueueNothing) {
    auto off = makeRepo(false);
    // The entry is still written, so keyword search works without embeddings; only the job is left
    // out. The same holds for the deletion below.
    EXPECT_EQ(wait(off->upsertSnapshot(snapshot("Body text"))), 1);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM ai_retrieval_jobs"), 0);
    EXPECT_EQ(wait(off->enqueueMissingEmbeddings(10, 10)), 0);
    EXPECT_EQ(wait(off->markEntriesDeleted({"thought:1"})), 1);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM ai_retrieval_jobs"), 0);
}

TEST_F(IndexStoreTest, SyncTakesThreePassesInTierOrder) {
    const auto folder = addRiver(*db, "Private", true);
    // Notes 0 to 49 are archived, 50 to 99 lie in the private folder, and 100 to 249 are ordinary
    // with update times 1100 to 1249. The newest hundred ordinary notes are therefore those from
    // 1150 on.
    for (int i = 0; i < 250; ++i) {
        NoteSpec note{.title = "n" + std::to_string(i),
                      .body = "body " + std::to_string(i),
                      .updatedAt = 1000 + i};
        note.archived = i < 50;
        if (i >= 50 && i < 100) {
            note.riverId = folder;
        }
        addNote(*db, note);
    }
    AiRetrievalSourceSyncService sync(makeRepo(false));
    EXPECT_EQ(wait(sync.syncOnce()), 100);
    // The first pass took the 150 ordinary notes' newest 100.
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM ai_retrieval_entries e JOIN thoughts t ON "
                    "'thought:' || t.id = e.entry_key WHERE t.archived = 0 AND t.river_id IS NULL "
                    "AND t.updated_at >= 1150"),
              100);
    // Takes the 50 ordinary notes left over and the 50 private ones, which fills the pass before
    // an archived note is reached.
    EXPECT_EQ(wait(sync.syncOnce()), 100);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM ai_retrieval_entries e JOIN thoughts t ON "
                    "'thought:' || t.id = e.entry_key WHERE t.archived = 1"),
              0);
    // The 50 archived notes come last: 100 + 100 + 50 = 250. A further pass finds nothing to do.
    EXPECT_EQ(wait(sync.syncOnce()), 50);
    EXPECT_EQ(wait(sync.syncOnce()), 0);
    wait(db->customUpdate("UPDATE thoughts SET deleted = 1 WHERE id = 1", {},
                          {{"thoughts", db::UpdateKind::update}}));
    // The deletion is itself one change. The first note added was archived, so that tier drops
    // from 50 to 49 while the others keep their counts.
    EXPECT_EQ(wait(sync.syncOnce()), 1);
    auto remaining = wait(makeRepo(false)->remainingByTier());
    EXPECT_EQ(remaining[AiRetrievalIndexTier::normal], 150);
    EXPECT_EQ(remaining[AiRetrievalIndexTier::sensitive], 50);
    EXPECT_EQ(remaining[AiRetrievalIndexTier::archived], 49);
}

TEST_F(IndexStoreTest, SyncSourcesOfNotesAndChats) {
    // A note without a body is indexed under its title, which becomes the content.
    addNote(*db, {.title = "Only a title", .body = ""});
    wait(db->customUpdate(
        "INSERT INTO ai_chats (conversation_id, title, created_at, updated_at) VALUES "
        "('c1', 'Trip', 0, 0)",
        {}, {{"ai_chats", db::UpdateKind::insert}}));
    // Two messages differ only in status. The streaming one is not indexed, as its text may still
    // change.
    for (const char* status : {"complete", "streaming"}) {
        wait(db->customUpdate(
            "INSERT INTO ai_chat_messages (conversation_id, role, content, attachments_json, "
            "status, created_at, updated_at) VALUES ('c1', 'assistant', 'Hello there', '[]', ?, "
            "0, 5)",
            {std::string(status)}, {{"ai_chat_messages", db::UpdateKind::insert}}));
    }
    wait(db->customUpdate(
        "INSERT INTO ai_chat_messages (conversation_id, role, content, attachments_json, status, "
        "created_at, updated_at) VALUES ('c1', 'system', 'rules', '[]', 'complete', 0, 5)",
        {}, {{"ai_chat_messages", db::UpdateKind::insert}}));
    AiRetrievalSourceSyncService sync(repo);
    // One note and one finished chat message. The system message below the finished one is left
    // out because of its role.
    EXPECT_EQ(wait(sync.syncOnce()), 2);
    EXPECT_EQ(column("SELECT content AS v FROM ai_retrieval_entries ORDER BY entry_key"),
              (std::vector<std::string>{"Hello there", "Only a title"}));
    // Built in lower case from the chat title, the role and the message text; "there" is dropped
    // from "Hello there".
    EXPECT_EQ(column("SELECT keywords AS v FROM ai_retrieval_entries ORDER BY entry_key")[0],
              "trip assistant hello");
    wait(db->customUpdate("UPDATE ai_chats SET archived = 1", {},
                          {{"ai_chats", db::UpdateKind::update}}));
    // Archiving a chat removes its message from the index, unlike an archived note, which stays in
    // a later tier. This repository has embeddings enabled, so a delete job is queued as well.
    EXPECT_EQ(wait(sync.syncOnce()), 1);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM ai_retrieval_jobs WHERE operation = 'delete'"), 1);
}

}  // namespace
}  // namespace kestrova::retrieval
