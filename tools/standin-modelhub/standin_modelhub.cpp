/*
 * Serves registered files over HTTP on a local port from a thread of its own, with switches that
 * make it fail, cut answers short, ignore ranges or pause midway. Callers register files and
 * switches under a mutex, and onRequest reads them under the same mutex while it logs each
 * request. HEAD answers with a redirect and the published metadata, GET with the bytes. A paused
 * answer waits in a list until releaseHeld hands the rest to the server's thread. The constructor
 * returns only once the port is known, and the destructor releases paused answers before it stops
 * the loop.
 */
#include "standin_modelhub.h"

#include <libsoup/soup.h>

#include <future>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace kestrova::standin {

// A file's first bytes as given, then zeros up to its size (a model of catalogue size costs no
// memory: the zeros go out from one static block).
struct HubFile {
    // Must not be longer than size. addFile makes both equal, and addSizedFile cuts the head to
    // fit.
    std::string head;
    std::size_t size = 0;
};

// The rest of a paused answer, the bytes from "from" up to but not including "to". It holds one
// reference on the message, given back in releaseOnServer, and shares the file, so registering the
// path anew does not change what is still to be sent.
struct HeldAnswer {
    SoupServerMessage* msg = nullptr;
    std::shared_ptr<const HubFile> file;
    std::size_t from = 0;
    std::size_t to = 0;
};

struct StandinModelHub::Impl {
    // Guards the maps, logs, switches and held answers. The fields from context to port are
    // instead written by the server's thread before the constructor is let go.
    mutable std::mutex mutex;
    std::map<std::string, std::shared_ptr<const HubFile>> files;
    // Kept apart from the files so that the digest and size told by HEAD can differ from what GET
    // delivers.
    std::map<std::string, ModelHubPublished> published;
    // Grows together with requests, one entry each per request, so the same index speaks of the
    // same request.
    std::vector<std::string> methods;
    ModelHubSwitches switches;
    std::vector<std::string> requests;
    // Answers paused after their first bytes, with what is left to send.
    std::vector<HeldAnswer> held;
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    SoupServer* server = nullptr;
    int port = 0;
    // Declared last and therefore destroyed first: the thread is joined while the members it uses
    // still exist.
    std::jthread thread;
};

namespace {

// Appends the file's bytes [from, to) to the body.
void appendRange(SoupMessageBody* body, const HubFile& file, std::size_t from, std::size_t to) {
    // Passed to libsoup without a copy, so it has to outlive every answer; being static ensures
    // that.
    static const std::string kZeros(1 << 20, '\0');
    // With a head of 4 bytes and the range 2 to 10, two bytes come from the head and six zeros
    // follow. Expects from to be no greater than to.
    if (from < file.head.size()) {
        const std::size_t end = std::min(to, file.head.size());
        soup_message_body_append(body, SOUP_MEMORY_COPY, file.head.data() + from, end - from);
        from = end;
    }
    while (from < to) {
        // Larger gaps repeat the same block: two and a half MiB of zeros become three pieces, the
        // last one half full.
        const std::size_t n = std::min(to - from, kZeros.size());
        soup_message_body_append(body, SOUP_MEMORY_STATIC, kZeros.data(), n);
        from += n;
    }
}

// Runs on the server's thread and keeps the lock to the end, so one answer never mixes old and new
// switches.
void onRequest(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer data) {
    auto* impl = static_cast<StandinModelHub::Impl*>(data);
    const char* rangeHeader =
        soup_message_headers_get_one(soup_server_message_get_request_headers(msg), "range");
    const std::string range = rangeHeader ? rangeHeader : "";
    const std::string method = soup_server_message_get_method(msg);
    std::lock_guard lock(impl->mutex);
    // Logged before any decision, so failed requests appear too. A request without a range leaves
    // an empty entry.
    impl->requests.push_back(range);
    impl->methods.push_back(method);
    const auto it = impl->files.find(path);
    // A status switch wins over everything, even for a registered file. Without it only unknown
    // paths fail, with 404.
    if (impl->switches.status || it == impl->files.end()) {
        soup_server_message_set_status(msg, static_cast<guint>(impl->switches.status.value_or(404)),
                                       nullptr);
        return;
    }
    if (method == "HEAD") {
        // The public hub answers the metadata of a large file on the redirect to its storage.
        SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
        const ModelHubPublished& published = impl->published[path];
        // An unset value leaves its header out altogether, which lets a caller publish a file
        // without a digest or size.
        if (published.linkedEtag) {
            soup_message_headers_replace(headers, "X-Linked-Etag", published.linkedEtag->c_str());
        }
        if (published.linkedSize) {
            soup_message_headers_replace(headers, "X-Linked-Size", published.linkedSize->c_str());
        }
        // The query is not part of the path given to this handler, so following the redirect finds
        // the same file.
        soup_message_headers_replace(headers, "Location", (std::string(path) + "?storage").c_str());
        soup_server_message_set_status(msg, 302, nullptr);
        return;
    }
    const std::shared_ptr<const HubFile> file = it->second;
    // The end of the bytes to send. With a size of 1000 and truncateAfter 300, a plain GET
    // announces and sends 300 bytes, so the client can notice the loss only by comparing with the
    // published size.
    std::size_t served = file->size;
    if (impl->switches.truncateAfter && served > *impl->switches.truncateAfter) {
        served = *impl->switches.truncateAfter;
    }
    std::size_t from = 0;
    if (range.rfind("bytes=", 0) == 0 && !impl->switches.ignoreRange) {
        // Reading stops at the dash, so "bytes=100-" gives 100. A start beyond the served end is
        // pulled back to it, which leaves an empty body and keeps the subtraction below from
        // wrapping.
        from = std::min<std::size_t>(std::stoull(range.substr(6)), served);
        soup_server_message_set_status(msg, 206, nullptr);
        // The last position is inclusive, hence the minus one: from 100 in a file of 1000 gives
        // "bytes 100-999/1000".
        const std::string contentRange = "bytes " + std::to_string(from) + "-" +
                                         std::to_string(file->size - 1) + "/" +
                                         std::to_string(file->size);
        soup_message_headers_replace(soup_server_message_get_response_headers(msg), "content-range",
                                     contentRange.c_str());
    } else {
        // libsoup would answer the range itself from a whole body: a server that ignores ranges
        // must not let it.
        soup_message_headers_remove(soup_server_message_get_request_headers(msg), "range");
        soup_server_message_set_status(msg, 200, nullptr);
    }
    const std::size_t length = served - from;
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
    soup_message_headers_set_content_type(headers, "application/octet-stream", nullptr);
    soup_message_headers_set_content_length(headers, static_cast<goffset>(length));
    SoupMessageBody* body = soup_server_message_get_response_body(msg);
    // holdAfter counts from the start of this answer, not of the file. With from 200, served 1000
    // and holdAfter 300, bytes 200 to 499 go out and 500 to 999 are held. An answer no longer than
    // holdAfter is sent whole.
    if (impl->switches.holdAfter && length > *impl->switches.holdAfter) {
        const std::size_t first = from + *impl->switches.holdAfter;
        appendRange(body, *file, from, first);
        // The body is left open: the server sends what it has, then waits for the rest.
        impl->held.push_back({SOUP_SERVER_MESSAGE(g_object_ref(msg)), file, first, served});
        return;
    }
    appendRange(body, *file, from, served);
    soup_message_body_complete(body);
}

// On the server's thread: sends the rest of each held answer and lets it finish.
gboolean releaseOnServer(gpointer data) {
    auto* impl = static_cast<StandinModelHub::Impl*>(data);
    std::vector<HeldAnswer> held;
    {
        std::lock_guard lock(impl->mutex);
        // The list is taken over under the lock and worked through without it. A second release
        // finds it empty and does nothing.
        held.swap(impl->held);
    }
    for (HeldAnswer& answer : held) {
        SoupMessageBody* body = soup_server_message_get_response_body(answer.msg);
        // The length announced earlier already covers these bytes, so together with the first part
        // they fill it exactly.
        appendRange(body, *answer.file, answer.from, answer.to);
        soup_message_body_complete(body);
        soup_server_message_unpause(answer.msg);
        // Gives back the reference onRequest took, and comes last because the message is used
        // until here.
        g_object_unref(answer.msg);
    }
    return G_SOURCE_REMOVE;
}

}  // namespace

// Starts the thread and waits for it, so baseUrl is usable as soon as the object exists. A failure
// to listen is thrown from here.
StandinModelHub::StandinModelHub() : impl_(std::make_unique<Impl>()) {
    std::promise<void> started;
    auto ready = started.get_future();
    Impl* impl = impl_.get();
    impl_->thread = std::jthread([impl, &started] {
        impl->context = g_main_context_new();
        // The server attaches its sources to the thread's default context, so this has to come
        // before it listens.
        g_main_context_push_thread_default(impl->context);
        impl->server = soup_server_new("server-header", "standin-modelhub", nullptr);
        soup_server_add_handler(impl->server, nullptr, &onRequest, impl, nullptr);
        GError* error = nullptr;
        // Port 0 lets the system choose a free one, so several instances can run side by side; the
        // real number is read back below.
        GSocketAddress* address = g_inet_socket_address_new_from_string("127.0.0.1", 0);
        const gboolean ok = soup_server_listen(impl->server, address,
                                               static_cast<SoupServerListenOptions>(0), &error);
        g_object_unref(address);
        if (!ok) {
            // Copied before the error that owns the text is freed.
            const std::string message = error->message;
            g_error_free(error);
            g_object_unref(impl->server);
            g_main_context_pop_thread_default(impl->context);
            started.set_exception(
                std::make_exception_ptr(std::runtime_error("cannot listen: " + message)));
            return;
        }
        GSList* uris = soup_server_get_uris(impl->server);
        impl->port = g_uri_get_port(static_cast<GUri*>(uris->data));
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
        impl->loop = g_main_loop_new(impl->context, FALSE);
        // Context, loop and port must be set by now, since the constructor's thread may go on at
        // once. The promise lives on that thread's stack and is not used after this.
        started.set_value();
        g_main_loop_run(impl->loop);
        soup_server_disconnect(impl->server);
        g_object_unref(impl->server);
        g_main_loop_unref(impl->loop);
        g_main_context_pop_thread_default(impl->context);
    });
    ready.get();
}

// Can be called from another thread: it only queues the work on the server's context and returns
// before the rest has been sent.
void StandinModelHub::releaseHeld() {
    if (impl_->context == nullptr) {
        return;
    }
    GSource* release = g_idle_source_new();
    g_source_set_callback(release, &releaseOnServer, impl_.get(), nullptr);
    g_source_attach(release, impl_->context);
    g_source_unref(release);
}

StandinModelHub::~StandinModelHub() {
    // Held answers finish first, so no client waits on a server that is going away.
    releaseHeld();
    if (impl_->loop != nullptr) {
        // The quit is queued behind the release, and sources of equal priority run in order.
        // Quitting from inside the loop also means the request cannot be lost if the loop has not
        // begun to run yet.
        GSource* quit = g_idle_source_new();
        g_source_set_callback(
            quit,
            [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            impl_->loop, nullptr);
        g_source_attach(quit, impl_->context);
        g_source_unref(quit);
    }
    if (impl_->thread.joinable()) {
        impl_->thread.join();
    }
    if (impl_->context != nullptr) {
        // Dropped only after the join, because the sources above are attached to it and the thread
        // runs on it.
        g_main_context_unref(impl_->context);
    }
}

std::string StandinModelHub::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port);
}

// Paths are compared with the request's path as they stand, so they begin with a slash. The digest
// and size are taken before the content is moved away. Adding a path again replaces both the file
// and its published values.
void StandinModelHub::addFile(const std::string& path, std::string content) {
    gchar* digest = g_compute_checksum_for_data(
        G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(content.data()), content.size());
    ModelHubPublished published{"\"" + std::string(digest) + "\"", std::to_string(content.size())};
    g_free(digest);
    const std::size_t size = content.size();
    std::lock_guard lock(impl_->mutex);
    impl_->files[path] = std::make_shared<const HubFile>(HubFile{std::move(content), size});
    impl_->published[path] = std::move(published);
}

// The digest is published as given and not compared with the bytes. A head of 10 bytes with size 4
// is cut to 4, which keeps appendRange within the file.
void StandinModelHub::addSizedFile(const std::string& path, std::size_t size, std::string head,
                                   std::string publishedDigest) {
    ModelHubPublished published{"\"" + publishedDigest + "\"", std::to_string(size)};
    head.resize(std::min(head.size(), size));
    std::lock_guard lock(impl_->mutex);
    impl_->files[path] = std::make_shared<const HubFile>(HubFile{std::move(head), size});
    impl_->published[path] = std::move(published);
}

// Replaces the whole entry and changes only what HEAD tells; a path without a file still answers
// 404.
void StandinModelHub::setPublished(const std::string& path, ModelHubPublished published) {
    std::lock_guard lock(impl_->mutex);
    impl_->published[path] = std::move(published);
}

// Returns a copy taken under the lock, so the caller can read it while further requests arrive.
std::vector<std::string> StandinModelHub::methods() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->methods;
}

// Sets all switches at once, so those left at their defaults are reset. Answers already held keep
// the range they were given.
void StandinModelHub::setSwitches(ModelHubSwitches switches) {
    std::lock_guard lock(impl_->mutex);
    impl_->switches = std::move(switches);
}

std::vector<std::string> StandinModelHub::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

}  // namespace kestrova::standin
