// A scripted coordinator and sessions for the feature state, and a frame queue the tests drain.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/completer.h"
#include "features/ai/chat/presentation/ai_chat_feature_ports.h"
#include "features/ai/chat/presentation/ai_reply_notice_controller.h"

namespace kestrova::ai::panel_test {

// Plain public fields let a test set what the state under test will read and inspect what it
// wrote. Editing a field tells nobody; a test that needs listeners to look again calls
// FakeRuns::notify().
struct FakeSession : AiChatFeatureSession {
    std::optional<std::string> id;
    bool viewOpen = false;
    std::string draft;
    std::optional<std::int64_t> answer;
    bool sensitiveIncluded = false;
    int prewarms = 0;
    std::vector<AiThoughtContextAttachment> context;
    // Not owned. FakeRuns points it at its own log for the sessions it creates; the session it
    // starts with keeps null, so draft changes there are not recorded.
    std::vector<std::string>* log = nullptr;

    std::optional<std::string> conversationId() const override { return id; }
    bool conversationViewOpen() const override { return viewOpen; }
    void setConversationViewOpen(bool open) override { viewOpen = open; }
    std::string composerText() const override { return draft; }
    void setComposerText(std::string text) override {
        draft = std::move(text);
        if (log) {
            log->push_back("draft:" + draft);
        }
    }
    std::optional<std::int64_t> latestCompleteAnswerId() const override { return answer; }
    bool includesSensitiveThoughts() const override { return sensitiveIncluded; }
    // Replaces the context instead of adding to it: after two calls only the second note is left.
    void startFromThought(AiThoughtContextAttachment note) override { context = {note}; }
    void prewarmCloud() override { ++prewarms; }
};

struct FakeRuns : AiChatFeatureRuns {
    std::shared_ptr<FakeSession> currentSession = std::make_shared<FakeSession>();
    std::map<std::string, std::shared_ptr<FakeSession>> byId;
    std::map<const void*, std::optional<std::string>> viewers;
    std::optional<AiChatRunCompletion> completion;
    std::optional<AiChatRunNotice> notice;
    std::map<int, std::function<void()>> listeners;
    int next = 1;
    std::vector<std::string> log;
    std::vector<std::string> stopped;
    AiChatWorkspaceContext workspace;
    // While set, opens wait for the test to complete them (newest last).
    bool holdOpens = false;
    std::vector<std::pair<std::optional<std::string>, std::shared_ptr<Completer<>>>> heldOpens;

    // Creates the session on the first request and returns the same object afterwards, so a test
    // can prepare a conversation before the code under test opens it.
    std::shared_ptr<FakeSession> session(const std::string& id) {
        auto& s = byId[id];
        if (!s) {
            s = std::make_shared<FakeSession>();
            s->id = id;
            s->log = &log;
        }
        return s;
    }
    void makeCurrent(std::shared_ptr<FakeSession> s) {
        currentSession = std::move(s);
        notify();
    }
    void notify() {
        // Walks a copy, because a listener that adds or removes listeners would otherwise change
        // the map under the loop. One removed during the round is still called in that round.
        const auto copy = listeners;
        for (const auto& [id, l] : copy) {
            l();
        }
    }
    std::shared_ptr<AiChatFeatureSession> current() override { return currentSession; }
    Task<std::shared_ptr<AiChatFeatureSession>> openConversation(
        std::optional<std::string> conversationId) override {
        // The current session changes only after the gate completes, so a test can finish two held
        // opens in reverse order and see which one ends up current.
        if (holdOpens) {
            auto gate = std::make_shared<Completer<>>();
            heldOpens.emplace_back(conversationId, gate);
            co_await gate->future();
        }
        std::shared_ptr<FakeSession> s;
        if (conversationId) {
            s = session(*conversationId);
        } else {
            s = std::make_shared<FakeSession>();
            s->log = &log;
        }
        // Opening by id shows the conversation; a new chat starts with its view closed and without
        // an id.
        s->viewOpen = conversationId.has_value();
        // Listeners run here, before the awaiting caller receives the session, so they already see
        // it through current().
        makeCurrent(s);
        co_return s;
    }
    Task<void> stopConversation(std::string conversationId) override {
        stopped.push_back(conversationId);
        co_return;
    }
    void setViewer(const void* viewer, std::optional<std::string> id) override {
        // An empty id is kept as an entry, which differs from removeViewer(): a viewer showing no
        // conversation can be told from one that has gone.
        viewers[viewer] = std::move(id);
    }
    void removeViewer(const void* viewer) override {
        viewers.erase(viewer);
        log.push_back("removeViewer");
    }
    void setWorkspaceContext(AiChatWorkspaceContext context) override {
        workspace = std::move(context);
    }
    std::optional<AiChatRunCompletion> lastCompletion() const override { return completion; }
    std::optional<AiChatRunNotice> lastNotice() const override { return notice; }
    int addListener(std::function<void()> l) override {
        listeners[next] = std::move(l);
        return next++;
    }
    void removeListener(int id) override {
        listeners.erase(id);
        log.push_back("removeListener");
    }
};

struct FakeOverlay : AiReplyNoticeOverlay {
    struct Shown {
        AiReplyNotice notice;
        std::function<void()> onOpen;
        std::function<void()> onDismissed;
    };
    std::map<Entry, Shown> entries;
    Entry next = 1;
    bool mounted = true;
    std::vector<Entry> leaving;
    std::vector<std::string>* log = nullptr;

    Entry insert(const AiReplyNotice& n, std::function<void()> open,
                 std::function<void()> dismissed) override {
        entries[next] = {n, std::move(open), std::move(dismissed)};
        return next++;
    }
    // Records the request and keeps the entry; the test ends the animation by calling the stored
    // onDismissed. False means that no host can animate.
    bool leave(Entry e) override {
        if (!mounted) {
            return false;
        }
        leaving.push_back(e);
        return true;
    }
    void remove(Entry e) override {
        entries.erase(e);
        if (log) {
            log->push_back("removeNotice");
        }
    }
    // Null for no entry and also for two or more. The pointer holds until that entry is removed.
    const Shown* only() const { return entries.size() == 1 ? &entries.begin()->second : nullptr; }
};

// Frame callbacks wait here until the test runs a frame.
struct Frames {
    std::vector<std::function<void()>> queue;
    std::function<void(std::function<void()>)> scheduler() {
        // Captures this, so the Frames object must stay in place and outlive whoever holds the
        // scheduler.
        return [this](std::function<void()> fn) { queue.push_back(std::move(fn)); };
    }
    void run() {
        // The queue is emptied before the callbacks run, so work they schedule waits for the next
        // run(). One call is therefore exactly one frame, which lets tests count retries.
        auto now = std::move(queue);
        queue.clear();
        for (auto& fn : now) {
            fn();
        }
    }
};

}  // namespace kestrova::ai::panel_test
