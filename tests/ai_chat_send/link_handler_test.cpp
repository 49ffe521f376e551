// Links in replies (note links checked, web links outside, other schemes confirmed first) and
// the draft card's save and dismiss on a database fixture.
#include "ai_chat/session_fixture.h"
#include "db/tables/ai_chat_messages.h"
#include "document/conversions.h"
#include "document/formulas/table_model.h"
#include "features/ai/chat/presentation/send/ai_chat_link_handler.h"
#include "features/ai/chat/presentation/send/ai_chat_thought_drafts.h"
#include "notes/repositories/thoughts_repository.h"

namespace kestrova::ai::testing {
namespace {

// Checks what happens when a link in a reply is tapped and when a draft card is saved or
// dismissed. classifyAiLink sorts a uri by its text; the handler then looks note links up, sends
// web links to the desktop, and asks before opening other schemes. Draft state (`savedThoughtId`,
// `dismissed`) is kept in the attachment list of the reply's row, so those tests insert a reply,
// call the handler and decode the row again. The notes repository, the message rows and the
// handler share one database, and fakes record toasts, logs and openings.
TEST(AiLinkClassification, EachUriFindsItsRoad) {
    // Each row holds the uri, the expected kind and the expected key; the key is filled just for a
    // valid note link. A note key is a positive integer or a UUID with nothing after it, so 0, -3
    // and 4/5 fail. Another kestrova address, such as settings, is an invalid note link and does
    // not reach the confirmation road. Scheme case is ignored (HTTP), and text without a scheme
    // cannot be opened.
    const std::vector<std::tuple<std::string, AiLinkKind, std::string>> cases = {
        {"kestrova://thought/42", AiLinkKind::thought, "42"},
        {"kestrova://thought/0f8fad5b-d9cb-469f-a165-70867728950e", AiLinkKind::thought,
         "0f8fad5b-d9cb-469f-a165-70867728950e"},
        {"kestrova://thought/0", AiLinkKind::invalidThought, ""},
        {"kestrova://thought/-3", AiLinkKind::invalidThought, ""},
        {"kestrova://thought/4/5", AiLinkKind::invalidThought, ""},
        {"kestrova://thought/", AiLinkKind::invalidThought, ""},
        {"kestrova://thought/not-a-key", AiLinkKind::invalidThought, ""},
        {"kestrova://settings", AiLinkKind::invalidThought, ""},
        {"https://example.org/a?b=1", AiLinkKind::external, ""},
        {"HTTP://example.org", AiLinkKind::external, ""},
        {"mailto:ada@example.org", AiLinkKind::external, ""},
        {"file:///etc/passwd", AiLinkKind::confirm, ""},
        {"javascript:alert(1)", AiLinkKind::confirm, ""},
        {"ssh://host", AiLinkKind::confirm, ""},
        {"x-custom-handler:run?cmd=1", AiLinkKind::confirm, ""},
        {"www.example.org", AiLinkKind::unopenable, ""},
        {"", AiLinkKind::unopenable, ""},
    };
    for (const auto& [uri, kind, key] : cases) {
        const AiLinkTarget target = classifyAiLink(uri);
        EXPECT_EQ(target.kind, kind) << uri;
        EXPECT_EQ(target.key, key) << uri;
    }
}

// A press of "Save note" left running, its answer written to `out`.
Task<void> saveInto(std::shared_ptr<AiChatLinkHandler> handler, std::int64_t messageId,
                    AiIngestedAttachment card, std::optional<std::int64_t>* out) {
    // `handler` and `card` are taken by value, so they live in the coroutine frame while the save
    // is suspended. `out` is a bare pointer: the caller's variable must outlive the task, and it
    // stays empty until the save has ended.
    auto saving = handler->saveDraft(messageId, std::move(card));
    *out = co_await std::move(saving);
}

// Wires the handler to recording fakes for the desktop and the view, but to a real notes
// repository for lookups and saves. As start() builds the handler from `deps`, a test that
// replaces a callback does so first; the flags such as `externalOpens` are read at each call and
// can change at any time.
class LinkHandlerTest : public SessionTest {
  protected:
    LinkHandlerTest() {
        deps.mounted = [this] { return mounted; };
        // Errors get a prefix, so one list shows the text, the order and the severity of the
        // toasts.
        deps.toast = [this](const std::string& message, bool isError) {
            toasts.push_back((isError ? "error: " : "") + message);
        };
        // The action is kept, not run, so a test can press the toast's button later by calling
        // `toastAction`.
        deps.toastWithAction = [this](const std::string& message, const std::string& action,
                                      std::function<void()> run) {
            toasts.push_back(message + " [" + action + "]");
            toastAction = std::move(run);
        };
        deps.log = [this](const std::string& message) { logs.push_back(message); };
        deps.thoughtById = [this](std::int64_t id) { return thoughts->getThoughtById(id); };
        deps.thoughtBySyncId = [this](std::string id) {
            return thoughts->getThoughtBySyncId(std::move(id));
        };
        deps.openThought = [this](std::int64_t id) { opened.push_back(id); };
        // The uri is recorded before the throw or the answer, so `external` lists attempts,
        // including those that fail.
        deps.openExternal = [this](std::string uri) -> Task<bool> {
            external.push_back(uri);
            if (externalThrows) {
                throw std::runtime_error("no desktop");
            }
            co_return externalOpens;
        };
        deps.confirmOtherScheme = [this](std::string uri) -> Task<bool> {
            confirmations.push_back(uri);
            co_return confirmOpens;
        };
        deps.database = db;
        // Drafts are written through the same repository that serves the lookups, so a saved note
        // can be opened by its id at once.
        deps.drafts = std::make_shared<AiRepositoryDraftPersistence>(thoughts);
    }
    // Releases the users before what they use: the handler, then the callbacks and the draft
    // persistence that shares the repository, then the repository itself, which was built on the
    // fixture's database. This body runs before the base fixture is destroyed.
    ~LinkHandlerTest() override {
        handler.reset();
        deps = {};
        thoughts.reset();
    }
    void start() { handler = std::make_shared<AiChatLinkHandler>(deps); }
    std::int64_t note(const std::string& title) { return wait(thoughts->create(title)); }
    std::int64_t replyWith(const std::vector<AiIngestedAttachment>& attachments) {
        db::NewAiChatMessage row{.conversationId = "c1",
                                 .role = "assistant",
                                 .content = "Here is a note",
                                 .status = "complete",
                                 .attachmentsJson = encodeAttachmentList(attachments)};
        return wait(db::insertAiChatMessage(*db, std::move(row)));
    }
    // Reads the row again, so it shows what the handler stored and not the copy a test holds. The
    // message must exist, because the optional is dereferenced directly.
    std::vector<AiIngestedAttachment> storedAttachments(std::int64_t messageId) {
        return decodeAttachmentList(
            wait(db::getAiChatMessageById(*db, messageId))->attachmentsJson);
    }
    // Builds a card that has not been saved: `label` holds the title, which may be empty, and
    // `content` the text of the note.
    static AiIngestedAttachment draft(const std::string& id, const std::string& title,
                                      const std::string& text) {
        AiIngestedAttachment a;
        a.id = id;
        a.kind = AiIngestedAttachmentKind::thoughtDraft;
        a.label = title;
        a.content = text;
        return a;
    }

    std::shared_ptr<notes::ThoughtsRepository> thoughts =
        std::make_shared<notes::ThoughtsRepository>(*db);
    AiChatLinkDeps deps;
    std::shared_ptr<AiChatLinkHandler> handler;
    bool mounted = true;
    std::vector<std::string> toasts;
    std::function<void()> toastAction;
    std::vector<std::string> logs;
    std::vector<std::int64_t> opened;
    std::vector<std::string> external;
    bool externalOpens = true;
    bool externalThrows = false;
    std::vector<std::string> confirmations;
    bool confirmOpens = false;
};

TEST_F(LinkHandlerTest, NoteLinksOpenLiveNotesOnly) {
    start();
    const std::int64_t live = note("Live");
    const std::int64_t gone = note("Gone");
    wait(thoughts->deleteThought(gone));
    const auto syncId = wait(thoughts->getThoughtById(live))->syncId;
    ASSERT_TRUE(syncId);

    wait(handler->handleLinkTap("kestrova://thought/" + std::to_string(live)));
    wait(handler->handleLinkTap("kestrova://thought/" + *syncId));
    // Both link forms end in the same integer id: the sync id is resolved to the note before it is
    // opened.
    EXPECT_EQ(opened, (std::vector<std::int64_t>{live, live}));
    EXPECT_TRUE(toasts.empty());

    // Two kinds of refusal. A well-formed key with no live note behind it (deleted, 999, an
    // unknown UUID) is reported as no longer available; a malformed one (0, 1/2) as an invalid
    // link.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"kestrova://thought/" + std::to_string(gone),
         "error: This thought is no longer available"},
        {"kestrova://thought/999", "error: This thought is no longer available"},
        {"kestrova://thought/0f8fad5b-d9cb-469f-a165-70867728950e",
         "error: This thought is no longer available"},
        {"kestrova://thought/0", "error: This thought link is invalid"},
        {"kestrova://thought/1/2", "error: This thought link is invalid"},
    };
    for (const auto& [uri, message] : refused) {
        toasts.clear();
        wait(handler->handleLinkTap(uri));
        EXPECT_EQ(toasts, std::vector<std::string>{message}) << uri;
    }
    // The two openings are those of the live note above; none of the refused links added one.
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_TRUE(external.empty());
}

TEST_F(LinkHandlerTest, ALookupFailureIsLoggedAndReadsAsMissing) {
    deps.thoughtById = [](std::int64_t) -> Task<std::optional<db::Thought>> {
        throw std::runtime_error("disk I/O error");
        co_return std::nullopt;
    };
    start();
    wait(handler->handleLinkTap("kestrova://thought/5"));
    // The log line alone, with the key and the reason, tells a failed lookup from a missing note,
    // since the toast is the same for both.
    EXPECT_EQ(logs,
              std::vector<std::string>{"Failed to resolve AI thought citation 5: disk I/O error"});
    EXPECT_EQ(toasts, std::vector<std::string>{"error: This thought is no longer available"});
}

TEST_F(LinkHandlerTest, WebLinksOpenOutsideAndOtherSchemesAskFirst) {
    start();
    wait(handler->handleLinkTap("https://example.org"));
    wait(handler->handleLinkTap("mailto:ada@example.org"));
    EXPECT_TRUE(confirmations.empty());
    EXPECT_EQ(external,
              (std::vector<std::string>{"https://example.org", "mailto:ada@example.org"}));

    // Declined: nothing is opened and nothing is said.
    wait(handler->handleLinkTap("x-handler:run"));
    EXPECT_EQ(confirmations, std::vector<std::string>{"x-handler:run"});
    EXPECT_EQ(external.size(), 2u);
    EXPECT_TRUE(toasts.empty());

    confirmOpens = true;
    // With the answer switched to yes, the same road that stopped x-handler:run passes the uri on
    // unchanged.
    wait(handler->handleLinkTap("file:///tmp/report.pdf"));
    EXPECT_EQ(external.back(), "file:///tmp/report.pdf");

    // Nothing on the machine opens it, or the desktop threw.
    externalOpens = false;
    wait(handler->handleLinkTap("https://example.org/x"));
    EXPECT_EQ(toasts, std::vector<std::string>{"error: Unable to open link"});
    externalThrows = true;
    wait(handler->handleLinkTap("https://example.org/y"));
    EXPECT_EQ(toasts.size(), 2u);
    // A desktop that answers false and one that throws give the same toast, but just the throw is
    // logged: two failures, one log line.
    EXPECT_EQ(logs, std::vector<std::string>{"Failed to open AI chat link: no desktop"});
    wait(handler->handleLinkTap("www.example.org"));
    EXPECT_EQ(toasts.back(), "error: Unable to open link");
}

TEST_F(LinkHandlerTest, ADraftSavedTwiceIsOneNote) {
    start();
    const AiIngestedAttachment card = draft("d1", "Groceries", "- milk\n- eggs");
    AiIngestedAttachment image;
    image.id = "i1";
    image.mimeType = "image/png";
    image.bytes = std::vector<std::uint8_t>{1, 2, 3};
    // The image shares the reply with the draft so that the test can see whether saving rewrites
    // the draft's entry alone.
    const std::int64_t message = replyWith({card, image});

    // Two presses before the first finished, then one with the stale card the view still shows.
    std::optional<std::int64_t> first;
    std::optional<std::int64_t> second;
    // Both saves are started before the loop is allowed to settle, so the second press arrives
    // while the first is still running.
    spawn(saveInto(handler, message, card, &first));
    spawn(saveInto(handler, message, card, &second));
    settle([&] { return first.has_value(); });
    ASSERT_TRUE(first);
    // The overlapping press yields no id and, as the single entry in `opened` shows further down,
    // opens nothing either.
    EXPECT_FALSE(second);
    // `card` carries no saved id, so the id returned here cannot come from it. A press after the
    // save finds the existing note and opens it instead of making another.
    const std::optional<std::int64_t> third = wait(handler->saveDraft(message, card));
    EXPECT_EQ(third, first);
    EXPECT_EQ(count("thoughts"), 1);
    EXPECT_EQ(text("SELECT title FROM thoughts"), "Groceries");
    EXPECT_EQ(opened, std::vector<std::int64_t>{*first}) << "the later press opens the note";

    const auto stored = storedAttachments(message);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].savedThoughtId, first);
    EXPECT_EQ(stored[1], image) << "other attachments stay as they were";
    // One toast for three presses: the later ones do not announce a save.
    EXPECT_EQ(toasts, std::vector<std::string>{"Note saved [Open]"});
    ASSERT_TRUE(toastAction);
    toastAction();
    // The toast's action may finish after it returns, so the loop is run until the second opening
    // is recorded.
    settle([&] { return opened.size() == 2; });
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(LinkHandlerTest, ASavedDraftKeepsItsFormulaCells) {
    AiRepositoryDraftPersistence drafts(thoughts);
    // The header is row 1 in formula addresses, so A2 is the cell holding 2 and the formula sits
    // in B2.
    const std::string markdown = "| A | B |\n| --- | --- |\n| 2 | =A2*3 |";
    const std::int64_t id = wait(drafts.createThought(markdown, std::nullopt, "Sums"));
    const db::Thought row = *wait(thoughts->getThoughtById(id));
    // The body keeps the markdown exactly as written; the formula has to come back when the stored
    // note is turned into a document.
    EXPECT_EQ(row.body, markdown);
    const thought_editor::Document document = thought_editor::thoughtToDocument(row);
    ASSERT_GE(document.size(), 1U);
    ASSERT_EQ(document.at(0)->kind, thought_editor::BlockKind::Table);
    // Document rows count from 0 with the header first, so rows.at(1).at(1) is B2. If the formula
    // is lost, the assertion below prints the stored JSON.
    const auto formula = formulas::tableCellFormulaOf(*document.at(0)->rows.at(1).at(1));
    ASSERT_TRUE(formula) << row.bodyJson.value_or("");
    EXPECT_EQ(formula->source, "=A2*3");
}

TEST_F(LinkHandlerTest, DraftsOfDeletedRepliesAndEmptyDrafts) {
    start();
    const AiIngestedAttachment card = draft("d1", "", "First line\nmore");
    const std::int64_t message = replyWith({card});
    // The reply disappears while its card is still in the test's hands. The note is created all
    // the same, with no toast, and there is no row left to mark as saved.
    exec("DELETE FROM ai_chat_messages");
    const auto id = wait(handler->saveDraft(message, card));
    ASSERT_TRUE(id);
    // With an empty label the title is taken from the first line of the text.
    EXPECT_EQ(text("SELECT title FROM thoughts"), "First line");
    EXPECT_TRUE(toasts.empty());

    const std::int64_t other = replyWith({draft("d2", "", "  ")});
    // Spaces count as empty. The refusal reaches the handler as an error, so it is logged with its
    // reason while the user sees the general message.
    EXPECT_FALSE(wait(handler->saveDraft(other, draft("d2", "", "  "))));
    EXPECT_EQ(toasts, std::vector<std::string>{"error: Could not save note"});
    EXPECT_EQ(logs,
              std::vector<std::string>{
                  "Failed to save AI thought draft: Draft is empty and cannot be committed."});

    // Not a draft: nothing happens.
    AiIngestedAttachment image;
    image.id = "i1";
    EXPECT_FALSE(wait(handler->saveDraft(other, image)));
    // The one note is from the first save; neither the blank draft nor the image added another.
    EXPECT_EQ(count("thoughts"), 1);
}

TEST(AiDraftCard, ShowsSaveThenOpenAndHidesWhenDismissed) {
    AiIngestedAttachment card;
    card.kind = AiIngestedAttachmentKind::thoughtDraft;
    // Columns: saved note id, dismissed, expected visibility, expected button. The two inputs act
    // separately: a saved and dismissed card is hidden, yet its action is still "Open note".
    const std::vector<std::tuple<std::optional<std::int64_t>, bool, bool, std::string>> cases = {
        {std::nullopt, false, true, "Save note"},
        {std::int64_t{4}, false, true, "Open note"},
        {std::nullopt, true, false, "Save note"},
        {std::int64_t{4}, true, false, "Open note"},
    };
    for (const auto& [saved, dismissed, shown, action] : cases) {
        card.savedThoughtId = saved;
        card.dismissed = dismissed;
        const AiDraftCardFace face = aiDraftCardFace(card);
        EXPECT_EQ(face.shown, shown);
        EXPECT_EQ(face.primaryAction, action);
    }
    card.kind = AiIngestedAttachmentKind::image;
    // Cleared after the last row left it true, so that the kind alone is what hides the card.
    card.dismissed = false;
    EXPECT_FALSE(aiDraftCardFace(card).shown);
}

TEST_F(LinkHandlerTest, DismissingMarksOnlyThatDraft) {
    start();
    const AiIngestedAttachment a = draft("d1", "A", "a");
    const AiIngestedAttachment b = draft("d2", "B", "b");
    const std::int64_t message = replyWith({a, b});
    // The new state is the argument, not a field of the card: `a` itself stays unchanged, and the
    // row is decoded again to see the effect.
    wait(handler->setDraftDismissed(message, a, true));
    auto stored = storedAttachments(message);
    EXPECT_TRUE(stored[0].dismissed);
    EXPECT_FALSE(stored[1].dismissed);
    EXPECT_EQ(stored[0].label, "A");
    // Dismissal can be undone: the same call with false makes the stored flag false again.
    wait(handler->setDraftDismissed(message, a, false));
    stored = storedAttachments(message);
    EXPECT_FALSE(stored[0].dismissed);
    wait(handler->setDraftDismissed(message + 100, a, true));  // a missing message: no change
}

}  // namespace
}  // namespace kestrova::ai::testing
