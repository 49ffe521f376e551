// The stand-in's procedures: the compare-and-set upload of sync rows, the legal documents and
// their acceptance, and the sync usage events and snapshot.
#include "core/json/json_reader.h"
#include "standin_internal.h"

namespace kestrova::standin {

namespace {

// Builds the answer for one uploaded row. The server's version, time and last writer are added
// only when a Statement is passed, which handleRpc does for a version mismatch alone. That
// Statement must still stand on its found row, and columns 0 to 2 follow the order of its SELECT.
Json casOutcome(const Json& row, const std::string& status, const Statement* existing) {
    Json outcome = {{"table_name", row.value("table_name", "")},
                    {"row_id", row.value("row_id", "")},
                    {"status", status}};
    if (existing != nullptr) {
        outcome["server_row_version"] = existing->integer(0);
        outcome["server_updated_at"] = existing->column(1);
        outcome["server_last_writer_device_id"] = existing->column(2);
    }
    return outcome;
}

// The documents as the app reads them; the pages live on the stand-in itself.
Json legalDocuments(const Switches& switches) {
    return Json{{"terms_version", switches.termsVersion},
                {"privacy_version", switches.privacyVersion},
                {"terms_url", "https://legal.invalid/terms"},
                {"privacy_url", "https://legal.invalid/privacy"}};
}

}  // namespace

// Tries the AI procedures first, then compares the name with each procedure known here. Every
// branch that answers also returns, except the acceptance branch, which goes on into the status
// branch below it.
void StandinBackend::Impl::handleRpc(Request& request, const std::string& name,
                                     const Claims& claims) {
    if (handleAiRpc(request, name, claims)) {
        return;
    }
    // Copied once, so all checks within this request see the same switches even if they are
    // changed meanwhile.
    const Switches switches = currentSwitches();
    // An empty body is read as an empty object, so a procedure called without parameters still
    // finds something to look keys up in.
    const Json params = readJsonOrDiscarded<Json>(request.body.empty() ? "{}" : request.body);
    if (name == "upsert_sync_rows_cas") {
        if (switches.missingCasProcedure) {
            respondJson(request.msg, 404,
                        Json{{"code", "PGRST202"},
                             {"message",
                              "Could not find the function "
                              "public.upsert_sync_rows_cas(p_rows) in the schema cache"},
                             {"details", "Searched for the function with parameter p_rows"},
                             {"hint", nullptr}});
            return;
        }
        Json outcomes = Json::array();
        const Json rows = params.value("p_rows", Json::array());
        // One transaction spans the whole batch. A refused row only adds an outcome and the rest
        // go on, while an exception undoes every row written so far and is passed on to the
        // caller.
        exec("BEGIN");
        try {
            for (const Json& row : rows) {
                if (!row.is_object()) {
                    continue;
                }
                // Ownership is decided by the token's subject, not by what the row says. The
                // lookup and the writes below use claims.sub as well.
                if (row.value("user_id", "") != claims.sub) {
                    outcomes.push_back(casOutcome(row, "rejected_forbidden", nullptr));
                    continue;
                }
                const std::string table = row.value("table_name", "");
                const std::string rowId = row.value("row_id", "");
                // The version the device last saw. Zero, also the default, states that the device
                // expects no such row on the server yet.
                const std::int64_t base = row.value("base_version", std::int64_t{0});
                Statement existing(statements,
                                   "SELECT row_version, updated_at, last_writer_device_id FROM "
                                   "sync_rows WHERE user_id = ? AND table_name = ? AND row_id = ?");
                const bool exists =
                    existing.bind(1, claims.sub).bind(2, table).bind(3, rowId).step();
                if (!exists) {
                    // A non-zero base means the device is updating a row that is not here, so it
                    // gets a conflict instead of a silent insert.
                    if (base != 0) {
                        outcomes.push_back(
                            casOutcome(row, "conflict_insert_precondition", nullptr));
                    } else if (switches.rowQuota &&
                               dataRowCount(statements, claims.sub) >= *switches.rowQuota) {
                        // The quota concerns inserts only, so a user at the limit can still
                        // update. With a quota of 100, an insert passes at 99 rows and is refused
                        // at 100.
                        outcomes.push_back(casOutcome(row, "rejected_quota_exceeded", nullptr));
                    } else {
                        writeRow(*this, claims.sub, row, false);
                        outcomes.push_back(casOutcome(row, "applied_insert", nullptr));
                    }
                } else if (existing.integer(0) == base) {
                    // The base equals the stored version, so nobody has written in between. With
                    // version 4 stored, base 4 is applied here, while base 3 falls to the mismatch
                    // below.
                    writeRow(*this, claims.sub, row, true);
                    outcomes.push_back(casOutcome(row, "applied_update", nullptr));
                } else {
                    // The stored version and writer go back with the refusal, so the device can
                    // see what it lost against without another request.
                    outcomes.push_back(casOutcome(row, "conflict_version_mismatch", &existing));
                }
            }
        } catch (...) {
            exec("ROLLBACK");
            throw;
        }
        // Committed before the broadcast, so a device that reacts at once can already read the new
        // rows.
        exec("COMMIT");
        // Other devices of the user hear that the cloud copy changed, and who changed it.
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            if (outcomes[i].value("status", "").rfind("applied_", 0) == 0) {
                // Both applied statuses share the prefix tested above. The first one found is
                // enough: the highest sequence number of the user is sent once and the loop ends,
                // however many rows were applied.
                Statement seq(statements,
                              "SELECT MAX(server_seq) FROM sync_rows WHERE user_id = ?");
                seq.bind(1, claims.sub).step();
                broadcastToUser(claims.sub, "sync",
                                Json{{"device_id", rows[i].value("last_writer_device_id", Json())},
                                     {"seq", seq.integer(0)}});
                break;
            }
        }
        // The status is 200 even when every row was refused, so a caller has to read the status of
        // each outcome.
        respondJson(request.msg, 200, outcomes);
        return;
    }
    if (name == "get_current_legal_documents") {
        respondJson(request.msg, 200, legalDocuments(switches));
        return;
    }
    if (name == "accept_current_legal_documents") {
        // The versions stored are the current ones from the switches; nothing from the request's
        // parameters is used. There is no return after this, so the caller receives the fresh
        // status from the next branch.
        Statement accept(db, "INSERT OR REPLACE INTO legal_acceptance VALUES(?,?,?,?)");
        accept.bind(1, claims.sub)
            .bind(2, switches.termsVersion)
            .bind(3, switches.privacyVersion)
            .bind(4, nowSeconds())
            .step();
    }
    if (name == "accept_current_legal_documents" || name == "get_my_legal_acceptance_status") {
        Statement status(db,
                         "SELECT terms_version, privacy_version FROM legal_acceptance WHERE "
                         "user_id = ?");
        const bool found = status.bind(1, claims.sub).step();
        // Both versions must equal the current ones exactly, and the columns are read only if a
        // row was found. If terms "1" were accepted and the switch now says "2", the answer is not
        // accepted, acceptance required, prior acceptance true.
        const bool accepted = found && status.text(0) == switches.termsVersion &&
                              status.text(1) == switches.privacyVersion;
        Json answer = legalDocuments(switches);
        answer["accepted_current_documents"] = accepted;
        answer["requires_acceptance"] = !accepted;
        answer["has_prior_acceptance"] = found;
        respondJson(request.msg, 200, answer);
        return;
    }
    if (name == "record_sync_usage_event") {
        // The event is kept twice: in the table, where the snapshot below counts it per user, and
        // in syncUsage, which holds the raw parameters in memory.
        Statement record(db, "INSERT INTO usage_events VALUES(?,?,?)");
        record.bind(1, claims.sub).bind(2, params.dump()).bind(3, nowSeconds()).step();
        {
            // The lock covers only the push and is released before the answer is sent.
            std::lock_guard lock(usageMutex);
            syncUsage.push_back(params.dump());
        }
        respondJson(request.msg, 200, nullptr);
        return;
    }
    if (name == "get_my_sync_usage_snapshot") {
        // COUNT without GROUP BY gives one row even for a user with no data, so the step needs no
        // check. SUM over no rows is NULL, which COALESCE turns into 0. Rows of the metadata table
        // do not count towards usage.
        Statement rows(db,
                       "SELECT COUNT(*), COALESCE(SUM(LENGTH(encrypted_data)), 0) FROM sync_rows "
                       "WHERE user_id = ? AND table_name <> '__metadata__'");
        rows.bind(1, claims.sub).step();
        Statement events(db, "SELECT COUNT(*) FROM usage_events WHERE user_id = ?");
        events.bind(1, claims.sub).step();
        // Files are counted by their owner column, which the upload fills with the caller's id.
        // Row bytes and file bytes are added for the total: 300 and 700 are reported as 1000.
        Statement files(db,
                        "SELECT COUNT(*), COALESCE(SUM(LENGTH(data)), 0) FROM objects WHERE "
                        "owner = ?");
        files.bind(1, claims.sub).step();
        // The plan snapshot's keys as the app reads them; quotas are the stand-in's defaults.
        respondJson(request.msg, 200,
                    Json{{"current_sync_storage_bytes", rows.integer(1) + files.integer(1)},
                         {"current_sync_rows_count", rows.integer(0)},
                         {"current_sync_row_storage_bytes", rows.integer(1)},
                         {"sync_row_quota_bytes", 10485760},
                         {"current_sync_file_storage_bytes", files.integer(1)},
                         {"sync_file_quota_bytes", 26214400},
                         {"usage_events", events.integer(0)},
                         {"file_count", files.integer(0)}});
        return;
    }
    // Reached only by names that neither handleAiRpc nor a branch above has taken.
    respondJson(
        request.msg, 404,
        Json{{"code", "PGRST202"},
             {"message", "Could not find the function public." + name + " in the schema cache"},
             {"details", nullptr},
             {"hint", nullptr}});
}

}  // namespace kestrova::standin
