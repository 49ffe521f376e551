// The stand-in's AI relay and account: "ai-generate" answers from a queue of scripted replies
// (statuses, events, a cut body), the consent and credit procedures, and the per-user tables
// ai_service_settings, ai_model_prices and ai_usage_events. A switch removes them all, as on a
// backend without the AI features.
#include "core/json/json_reader.h"
#include "standin_internal.h"

namespace kestrova::standin {
namespace {

constexpr std::int64_t kNanoUsdPerCredit = 200000;

// Answers 404 in PostgREST's error form for a function missing from its schema cache, with details
// and hint present as nulls.
void missingProcedure(SoupServerMessage* msg, const std::string& name) {
    respondJson(
        msg, 404,
        Json{{"code", "PGRST202"},
             {"message", "Could not find the function public." + name + " in the schema cache"},
             {"details", nullptr},
             {"hint", nullptr}});
}

// The values of a "request_id=in.(a,b)" filter, quotes removed.
std::vector<std::string> inList(const std::string& filter) {
    std::vector<std::string> out;
    // Any filter other than in.(...) gives an empty list, which later matches no row. An empty
    // filter stops at the first test, so back() is never called on it.
    if (filter.rfind("in.(", 0) != 0 || filter.back() != ')') {
        return out;
    }
    // Drops the four characters of "in.(" and the closing bracket: "in.(a,b)" has 8 characters, so
    // 3 are taken from position 4, giving "a,b".
    const std::string inner = filter.substr(4, filter.size() - 5);
    std::string current;
    bool quoted = false;
    for (std::size_t i = 0; i < inner.size(); ++i) {
        const char c = inner[i];
        // Inside quotes a backslash makes the next character literal, so an escaped quote does not
        // end the value. This test must come before the quote test below.
        if (quoted && c == '\\' && i + 1 < inner.size()) {
            current += inner[++i];
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            // Only a comma outside quotes ends a value: in.("a,b",c) gives the two values a,b and
            // c.
            out.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // The last value has no comma after it and is added here. The check keeps "in.()" an empty
    // list instead of a list with one empty value.
    if (!inner.empty()) {
        out.push_back(current);
    }
    return out;
}

}  // namespace

// The timing is passed as JSON text and parsed, so that it is nested in the event as an object and
// not as a quoted string.
std::string aiStatusEvent(const std::string& requestId, const std::string& timingJson) {
    return Json{
        {"type", "status"}, {"requestId", requestId}, {"timing", readJson<Json>(timingJson)}}
        .dump();
}
std::string aiTextEvent(const std::string& token) {
    return Json{{"type", "text"}, {"token", token}}.dump();
}
std::string aiThinkingEvent(const std::string& content) {
    return Json{{"type", "thinking"}, {"content", content}}.dump();
}
std::string aiToolCallEvent(const std::string& id, const std::string& name,
                            const std::string& arguments) {
    return Json{{"type", "tool_call"}, {"id", id}, {"name", name}, {"arguments", arguments}}.dump();
}
// Like the timing of a status event, the item is parsed first and so nested as JSON.
std::string aiProviderStateEvent(const std::string& itemJson) {
    return Json{{"type", "provider_state"}, {"item", readJson<Json>(itemJson)}}.dump();
}
std::string aiVerificationEvent(const std::string& status, const std::string& signer) {
    return Json{{"type", "verification"},
                {"scope", "checksum_signature"},
                {"status", status},
                {"signer", signer}}
        .dump();
}
std::string aiBillingEvent(std::int64_t billedNanousd) {
    return Json{{"type", "billing"}, {"billedNanousd", billedNanousd}}.dump();
}
std::string aiErrorEvent(const std::string& code, std::optional<int> httpStatus,
                         std::optional<double> retryAfterMs, std::optional<bool> retryable,
                         const std::string& detail) {
    // Only type and code are certain to be there. Each optional field is left out when unset, not
    // sent as null, so a test can show the client an error event with or without it.
    Json event = {{"type", "error"}, {"code", code}};
    if (!detail.empty()) {
        event["detail"] = detail;
    }
    if (httpStatus) {
        event["httpStatus"] = *httpStatus;
    }
    if (retryAfterMs) {
        event["retryAfterMs"] = *retryAfterMs;
    }
    if (retryable) {
        event["retryable"] = *retryable;
    }
    return event.dump();
}
std::string aiCompletionEvent(std::int64_t inputTokens, std::int64_t outputTokens,
                              bool mayBeIncomplete) {
    // The timing figures are fixed, so the event text depends only on the arguments.
    return Json{{"type", "completion"},
                {"timing", {{"headersMs", 5}, {"firstEventMs", 9}, {"doneMs", 40}}},
                {"mayBeIncomplete", mayBeIncomplete},
                {"inputTokens", inputTokens},
                {"outputTokens", outputTokens}}
        .dump();
}

// Replies are used up in the order they were queued, one for each request that reaches
// handleAiGenerate.
void StandinBackend::queueAiReply(AiGenerateReply reply) {
    std::lock_guard lock(impl_->aiMutex);
    impl_->aiReplies.push_back(std::move(reply));
}

// Returns a copy made while the lock is held, so the caller can read it while further requests are
// being recorded.
std::vector<ReceivedAiRequest> StandinBackend::receivedAiRequests() const {
    std::lock_guard lock(impl_->aiMutex);
    return impl_->aiRequests;
}

void StandinBackend::addAiUsageEvent(AiUsageEvent event) {
    std::lock_guard lock(impl_->aiMutex);
    impl_->aiUsage.push_back(std::move(event));
}

std::vector<AiUsageEvent> StandinBackend::aiUsageEvents() const {
    std::lock_guard lock(impl_->aiMutex);
    return impl_->aiUsage;
}

// Keeps the method, four headers and the body as they came. A header that was not sent is stored
// as an empty string, so the record does not tell a missing header from an empty one.
void StandinBackend::Impl::recordAiRequest(const Request& request) {
    std::lock_guard lock(aiMutex);
    aiRequests.push_back({request.method, request.header("Authorization").value_or(""),
                          request.header("apikey").value_or(""),
                          request.header("Accept").value_or(""),
                          request.header("Content-Type").value_or(""), request.body});
}

void StandinBackend::Impl::handleAiGenerate(Request& request, const Claims& claims) {
    std::optional<AiGenerateReply> reply;
    {
        // The reply is moved out and removed under one lock, so two requests cannot get the same
        // one. The lock ends with this block, well before aiMutex is taken again to book the
        // usage.
        std::lock_guard lock(aiMutex);
        if (!aiReplies.empty()) {
            reply = std::move(aiReplies.front());
            aiReplies.erase(aiReplies.begin());
        }
    }
    const Switches switches = currentSwitches();
    // With nothing queued, the answer is the script from the switches or, if that is empty too, a
    // short built-in greeting. Only this path obeys aiStallAfterEvents, and it books no usage.
    if (!reply) {
        std::vector<ScriptedEvent> script = switches.aiScript;
        if (script.empty()) {
            script = {{std::chrono::milliseconds(0), R"({"delta":"Hello"})", ""},
                      {std::chrono::milliseconds(10), R"({"delta":", world"})", ""},
                      {std::chrono::milliseconds(10), "[DONE]", ""}};
        }
        startScriptedStream(context, request.msg, std::move(script), switches.aiStallAfterEvents);
        return;
    }
    // A reply with another status is sent as one plain JSON body; its events are neither streamed
    // nor billed.
    if (reply->status != 200) {
        respondBytes(request.msg, reply->status, "application/json", reply->body);
        return;
    }
    // The backend bills a request it ran, whether or not the client saw the billing event.
    std::optional<std::string> requestId;
    std::int64_t billed = 0;
    // Goes through all the events, including those that cutAfter will hold back. With a status
    // event, then a billing event of 300000 and cutAfter 1, the client sees only the status, yet
    // 300000 is booked.
    for (const auto& text : reply->events) {
        // An event text that is not a JSON object, such as "[DONE]", is skipped here but still
        // streamed below.
        const Json event = readJsonOrDiscarded<Json>(text);
        if (!event.is_object()) {
            continue;
        }
        // The first status event that carries a requestId decides the id; later ones do not change
        // it.
        if (event.value("type", "") == "status" && event.contains("requestId") && !requestId) {
            requestId = event["requestId"].get<std::string>();
        }
        if (event.value("type", "") == "billing") {
            // Several billing events add up to one usage row.
            billed += event.value("billedNanousd", std::int64_t{0});
        }
    }
    // A reply without a request id, or with nothing billed, leaves no row. The row is added before
    // the stream starts, so a client that looks up its usage after the stream finds it.
    if (requestId && billed > 0) {
        std::lock_guard lock(aiMutex);
        aiUsage.push_back({claims.sub, *requestId, billed});
    }
    std::vector<ScriptedEvent> script;
    // Without cutAfter every event is sent, and a cutAfter beyond the end is held to the number of
    // events; 0 sends none.
    const std::size_t count =
        std::min(reply->events.size(), reply->cutAfter.value_or(reply->events.size()));
    for (std::size_t i = 0; i < count; ++i) {
        // The same gap is set on each event, the first included.
        script.push_back({reply->gap, reply->events[i], ""});
    }
    startScriptedStream(context, request.msg, std::move(script), std::nullopt);
}

bool StandinBackend::Impl::handleAiRpc(Request& request, const std::string& name,
                                       const Claims& claims) {
    static const std::set<std::string> kNames = {
        "get_my_ai_consent_status", "accept_ai_data_processing", "revoke_ai_data_processing",
        "get_my_ai_credit_snapshot"};
    // False means nothing has been answered yet, so the caller has to deal with the name itself.
    if (!kNames.contains(name)) {
        return false;
    }
    const Switches switches = currentSwitches();
    if (switches.missingAiProcedures) {
        missingProcedure(request.msg, name);
        return true;
    }
    // Held until the answer is made, so the consent entry found below cannot be changed or erased
    // by another request while it is being read.
    std::lock_guard lock(aiMutex);
    const auto consent = aiConsent.find(claims.sub);
    if (name == "get_my_ai_consent_status") {
        respondJson(request.msg, 200,
                    Json{{"accepted", consent != aiConsent.end()},
                         {"document_version",
                          consent != aiConsent.end() ? Json(consent->second) : Json(nullptr)}});
    } else if (name == "accept_ai_data_processing") {
        // An empty body is read as {}, so it gets the same 400 as a body without p_consent_source.
        const Json params = readJsonOrDiscarded<Json>(request.body.empty() ? "{}" : request.body);
        if (!params.is_object() || params.value("p_consent_source", "").empty()) {
            respondJson(request.msg, 400, Json{{"code", "22023"}, {"message", "p_consent_source"}});
            return true;
        }
        // Accepting again replaces the stored version with the one now set in the switches.
        aiConsent[claims.sub] = switches.aiConsentDocumentVersion;
        respondJson(
            request.msg, 200,
            Json{{"accepted", true}, {"document_version", switches.aiConsentDocumentVersion}});
    } else if (name == "revoke_ai_data_processing") {
        // Revoking a consent that was never given changes nothing and gets the same answer.
        aiConsent.erase(claims.sub);
        respondJson(request.msg, 200, nullptr);
    } else {
        std::int64_t spent = 0;
        for (const auto& usage : aiUsage) {
            // A usage row with an empty user id counts for every user; the usage table below
            // applies the same rule.
            if (usage.userId.empty() || usage.userId == claims.sub) {
                spent += usage.billedNanousd;
            }
        }
        // The sum is divided once, rounding down, so part credits of several requests still add
        // up: two rows of 150000 make 300000 and count as 1 credit, where dividing each row would
        // give 0.
        const std::int64_t consumed = spent / kNanoUsdPerCredit;
        // Held at zero when more is consumed than the cap allows: a cap of 10 with 12 consumed
        // leaves 0 available and reads as exhausted.
        const std::int64_t todayAvailable =
            std::max<std::int64_t>(0, switches.aiTodayCapCredits - consumed);
        respondJson(request.msg, 200,
                    Json{{"granted_credits", switches.aiGrantedCredits},
                         {"consumed_credits", consumed},
                         {"consent_accepted", consent != aiConsent.end()},
                         {"period_end", "2027-01-01T00:00:00Z"},
                         {"today_consumed_credits", consumed},
                         {"today_cap_credits", switches.aiTodayCapCredits},
                         {"today_available_credits", todayAvailable},
                         {"today_exhausted", todayAvailable == 0},
                         {"reserved_nanousd", switches.aiReservedNanousd}});
    }
    return true;
}

bool StandinBackend::Impl::handleAiTable(Request& request, const std::string& table,
                                         const Claims& claims) {
    if (table != "ai_service_settings" && table != "ai_model_prices" &&
        table != "ai_usage_events") {
        return false;
    }
    const Switches switches = currentSwitches();
    // The switch that removes the procedures removes the tables as well. Any method other than GET
    // gets the same 404.
    if (switches.missingAiProcedures || request.method != "GET") {
        respondJson(request.msg, 404,
                    Json{{"code", "PGRST205"},
                         {"message",
                          "Could not find the table 'public." + table + "' in the schema cache"}});
        return true;
    }
    Json rows = Json::array();
    if (table == "ai_service_settings") {
        // An unset aiServiceEnabled means the table has no row at all, which differs from a row
        // that says false.
        if (switches.aiServiceEnabled) {
            rows.push_back(
                {{"cloud_ai_enabled", *switches.aiServiceEnabled},
                 {"paused_message",
                  switches.aiPausedMessage ? Json(*switches.aiPausedMessage) : Json(nullptr)}});
        }
    } else if (table == "ai_model_prices") {
        for (const auto& price : switches.aiModelPrices) {
            Json row = {{"model_key", price.modelKey},
                        {"credit_weight_bps", price.creditWeightBps}};
            // An unset flag is sent as null, so a client can be tested against a price whose state
            // is unknown.
            row["is_active"] = price.isActive ? Json(*price.isActive) : Json(nullptr);
            rows.push_back(std::move(row));
        }
    } else {
        // Without a request_id filter the list is empty and no row is returned.
        const auto wanted = inList(request.param("request_id").value_or(""));
        std::lock_guard lock(aiMutex);
        for (const auto& usage : aiUsage) {
            const bool mine = usage.userId.empty() || usage.userId == claims.sub;
            if (mine && std::find(wanted.begin(), wanted.end(), usage.requestId) != wanted.end()) {
                rows.push_back(
                    {{"request_id", usage.requestId}, {"billed_nanousd", usage.billedNanousd}});
            }
        }
    }
    const std::string accept = request.header("Accept").value_or("");
    // PostgREST's single-object media type asks for one bare object instead of an array. That
    // works only with exactly one row; none or several give 406, so an unset aiServiceEnabled ends
    // as "no rows" here but as an empty array otherwise.
    if (accept.find("vnd.pgrst.object") != std::string::npos) {
        if (rows.size() > 1) {
            respondJson(request.msg, 406, Json{{"code", "PGRST116"}, {"message", "multiple rows"}});
        } else if (rows.empty()) {
            respondJson(request.msg, 406, Json{{"code", "PGRST116"}, {"message", "no rows"}});
        } else {
            respondJson(request.msg, 200, rows[0]);
        }
        return true;
    }
    respondJson(request.msg, 200, rows);
    return true;
}

}  // namespace kestrova::standin
