// The cheap check behind automatic sync: the newest server sequence on `sync_rows` that another
// device (or nobody) wrote. Values go into the query through the REST builder's quoting and
// percent-encoding, so a device id cannot change the filter's shape.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/root/root_ports.h"
#include "services/backend/backend_client.h"

namespace kestrova::app {

// The query could not be answered. A failed query must not pass for "no newer rows": the probe
// treats it as a failed check (retry, issue kept).
class ServerSequenceQueryError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The request of the probe for `userId`; an empty `excludingWriterDeviceId` excludes nobody.
backend::PostgrestQuery latestServerSequenceQuery(const backend::BackendClient& client,
                                                  const std::string& userId,
                                                  const std::string& excludingWriterDeviceId);

// Sends the query for the signed-in user. SessionExpiredException without a user or for an
// expired session; ServerSequenceQueryError for any other failure.
Task<SyncMetadataQueryResult> fetchLatestServerSequence(backend::BackendClient& client,
                                                        std::string excludingWriterDeviceId);

// The probe port over `client`, which must outlive the root state.
std::function<Task<SyncMetadataQueryResult>(std::string)> serverSequenceSource(
    backend::BackendClient& client);

// "server_seq" of the row: an integer as it is, another number truncated, a text holding an
// integer parsed; none for anything else or no row.
std::optional<std::int64_t> serverSequenceOf(const SyncMetadataQueryResult& result);

}  // namespace kestrova::app
