// StandinModelHub: serves model files on loopback by path, answering "Range: bytes=N-" with 206
// and the rest of the file. Switches: ignore ranges (200 with the whole file), answer a status
// instead (404, 403), serve only the first bytes of a file, or send the first bytes and hold the
// rest until the test releases it (a download caught in the middle). A HEAD of a file's address
// answers like the public hub: a redirect carrying the file's SHA-256 in "X-Linked-Etag" (quoted)
// and its size in "X-Linked-Size"; a test may change or leave out either. It runs on its own
// thread.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::standin {

struct ModelHubSwitches {
    bool ignoreRange = false;
    std::optional<int> status;                 // answered instead of the file
    std::optional<std::size_t> truncateAfter;  // bytes of the file served at most
    std::optional<std::size_t> holdAfter;      // bytes sent before the answer waits
};

// What a HEAD publishes for one file; none leaves the header out.
struct ModelHubPublished {
    std::optional<std::string> linkedEtag;
    std::optional<std::string> linkedSize;
};

class StandinModelHub {
  public:
    StandinModelHub();
    ~StandinModelHub();
    StandinModelHub(const StandinModelHub&) = delete;
    StandinModelHub& operator=(const StandinModelHub&) = delete;

    std::string baseUrl() const;
    // Publishes the content's SHA-256 and size for HEAD requests of the path.
    void addFile(const std::string& path, std::string content);
    // A file of `size` bytes, `head` then zeros, served without holding it in memory (a model of
    // its catalogue size); HEAD publishes `publishedDigest` as its SHA-256, so a download of it
    // that runs to the end fails its check: it is for downloads stopped on the way.
    void addSizedFile(const std::string& path, std::size_t size, std::string head = {},
                      std::string publishedDigest = std::string(64, 'a'));
    void setPublished(const std::string& path, ModelHubPublished published);
    void setSwitches(ModelHubSwitches switches);
    // Sends the rest of every held answer.
    void releaseHeld();
    // The "range" header of every request, "" when it had none.
    std::vector<std::string> requests() const;
    // The method of every request, in order.
    std::vector<std::string> methods() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace kestrova::standin
