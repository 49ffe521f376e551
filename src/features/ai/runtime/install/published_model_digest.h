// The SHA-256 the model hub publishes for a catalogue entry's pinned file, for a build that
// carries no digest of its own: a HEAD of the pinned resolve address answers it in
// "X-Linked-Etag" and the file's size in "X-Linked-Size". Only an address pinned to a commit is
// asked, so the answer names one fixed file, and only a digest whose size agrees with the
// catalogue is taken.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/async/task.h"
#include "services/backend/http_client.h"

namespace kestrova::ai {

// The 40-hex commit of a ".../resolve/<commit>/<path>" address; none for a branch, a tag or
// any other address.
std::optional<std::string> pinnedCommitOf(const std::string& address);

// 64 lower-case hex digits from an "X-Linked-Etag" value (quotes and a weak mark taken off);
// none when it is no SHA-256.
std::optional<std::string> digestOfLinkedEtag(const std::string& value);

struct PublishedModelDigest {
    std::optional<std::string> sha256;
    // Why there is none, for the log.
    std::string refusal;
};

// The digest published for the file at `address`, taken only when the hub's size is `size`.
// Never fails: a hub that cannot be reached or answers without the headers gives a refusal.
Task<PublishedModelDigest> lookUpPublishedModelDigest(std::shared_ptr<backend::HttpClient> client,
                                                      std::string address, std::int64_t size);

// The digest a downloaded model file must match before it is taken: the one the build carries
// when it has one, else the hub's for the pinned address, asked with a guard against a hub that
// takes the request and never answers. Every model installer (chat and search) asks here.
Task<PublishedModelDigest> digestToVerify(std::shared_ptr<backend::HttpClient> client,
                                          std::string checkedIn, std::string address,
                                          std::int64_t size);

}  // namespace kestrova::ai
