/*
 * Sends one HTTP request through libsoup and returns the response once its headers are in, leaving
 * the body to be pulled later. send() joins the request body, builds the message and waits on a
 * completer that onSent() fulfils. BodyReader then turns the input stream into a Stream, with one
 * read in flight at a time, steered by pause, resume and cancel. State shared with the C callbacks
 * travels as a boxed shared_ptr, so neither side can free it under the other.
 */
#include "services/backend/soup_http_client.h"

#include <libsoup/soup.h>

#include <memory>

#include "core/async/completer.h"
#include "core/async/stream_controller.h"

namespace kestrova::backend {
namespace {

// Upper bound for one read, which may return less: a body of 150000 bytes takes at least three
// reads.
constexpr gsize kReadChunk = 65536;

// The null test matters for onSent(): a shared_ptr runs its deleter even on a null pointer, unlike
// unique_ptr.
struct ObjectUnref {
    void operator()(gpointer object) const {
        if (object != nullptr) {
            g_object_unref(object);
        }
    }
};
template <typename T>
using GPtr = std::unique_ptr<T, ObjectUnref>;

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

// Hands a shared state through a C callback's user data and takes it back exactly once.
template <typename T>
gpointer toUserData(std::shared_ptr<T> state) {
    // The heap box holds a strong reference, so the state stays alive while the C call is pending,
    // even if its other owners are gone.
    return std::make_unique<std::shared_ptr<T>>(std::move(state)).release();
}
template <typename T>
std::shared_ptr<T> fromUserData(gpointer data) {
    // The box is deleted on return, after the copy is made, so a second call with the same pointer
    // would free it twice.
    const std::unique_ptr<std::shared_ptr<T>> holder(static_cast<std::shared_ptr<T>*>(data));
    return *holder;
}

std::exception_ptr transferError(const GError* error, const std::string& uri) {
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        return std::make_exception_ptr(RequestAbortedException(uri));
    }
    return std::make_exception_ptr(HttpClientException(error->message, uri));
}

// Reads the response body on demand, one chunk at a time.
class BodyReader : public std::enable_shared_from_this<BodyReader> {
  public:
    BodyReader(GInputStream* input, std::string uri)
        : input_(input), cancellable_(g_cancellable_new()), uri_(std::move(uri)) {}
    ~BodyReader() { g_cancellable_cancel(cancellable_.get()); }

    // The returned stream owns the reader until it is listened to; from then on the reader keeps
    // itself until the subscription ends. A body nobody listens to (a response whose status was
    // enough) so frees the reader, its input stream and the connection with the stream.
    static Stream<Bytes> open(GInputStream* input, std::string uri) {
        auto reader = std::make_shared<BodyReader>(input, std::move(uri));
        // The callbacks are stored in the reader's own controller; a strong capture here would be
        // a cycle that keeps the reader alive for good.
        std::weak_ptr<BodyReader> weak = reader;
        reader->controller_.setOnListen([weak] {
            if (const auto self = weak.lock()) {
                self->keepAlive_ = self;
                self->readNext();
            }
        });
        reader->controller_.setOnPause([weak] {
            if (const auto self = weak.lock()) {
                // A read already under way is not stopped: its chunk still reaches the controller,
                // and only the next read is held back.
                self->paused_ = true;
            }
        });
        reader->controller_.setOnResume([weak] {
            if (const auto self = weak.lock()) {
                self->paused_ = false;
                self->readNext();
            }
        });
        reader->controller_.setOnCancel([weak] {
            if (const auto self = weak.lock()) {
                // Set before the cancel, so that the pending read's callback drops its result
                // instead of reporting an abort.
                self->finished_ = true;
                g_cancellable_cancel(self->cancellable_.get());
                self->keepAlive_.reset();
            }
        });
        Stream<Bytes> body = reader->controller_.stream();
        return body.keeping(std::move(reader));
    }

  private:
    void readNext() {
        // GIO allows one outstanding operation per stream, so a resume while a read is pending
        // must not start another; onRead() carries on from there.
        if (reading_ || paused_ || finished_) {
            return;
        }
        reading_ = true;
        g_input_stream_read_bytes_async(input_.get(), kReadChunk, G_PRIORITY_DEFAULT,
                                        cancellable_.get(), &BodyReader::onRead,
                                        toUserData(shared_from_this()));
    }

    static void onRead(GObject* source, GAsyncResult* result, gpointer data) {
        const auto self = fromUserData<BodyReader>(data);
        self->reading_ = false;
        GError* raw = nullptr;
        GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &raw);
        // The finish call has already run, so after a cancel the error or the bytes it handed over
        // still have to be released here.
        if (self->finished_) {
            if (raw != nullptr) {
                g_error_free(raw);
            }
            if (bytes != nullptr) {
                g_bytes_unref(bytes);
            }
            return;
        }
        if (raw != nullptr) {
            const ErrorPtr error(raw);
            self->finished_ = true;
            self->controller_.addError(transferError(error.get(), self->uri_));
            self->controller_.close();
            return;
        }
        gsize size = 0;
        const auto* data8 = static_cast<const std::uint8_t*>(g_bytes_get_data(bytes, &size));
        Bytes chunk(data8, data8 + size);
        g_bytes_unref(bytes);
        // An empty read is GIO's end of stream: a body of 70000 bytes may come as 65536, 4464 and
        // then 0.
        if (size == 0) {
            self->finished_ = true;
            self->controller_.close();
            return;
        }
        self->controller_.add(std::move(chunk));
        // readNext() tests the flags again, so a listener that paused or cancelled on this chunk
        // gets no further read.
        self->readNext();
    }

    GPtr<GInputStream> input_;
    GPtr<GCancellable> cancellable_;
    std::string uri_;
    StreamController<Bytes> controller_;
    bool reading_ = false;
    bool paused_ = false;
    bool finished_ = false;
    std::shared_ptr<BodyReader> keepAlive_;
};

// Held by both send() and the pending callback, so the message and the cancellable last until both
// are done with them.
struct SendOperation {
    GPtr<SoupMessage> message;
    GPtr<GCancellable> cancellable{g_cancellable_new()};
    Completer<std::shared_ptr<GInputStream>> headers;
    std::string uri;
};

void onSent(GObject* source, GAsyncResult* result, gpointer data) {
    const auto op = fromUserData<SendOperation>(data);
    GError* raw = nullptr;
    GInputStream* input = soup_session_send_finish(SOUP_SESSION(source), result, &raw);
    if (raw != nullptr) {
        const ErrorPtr error(raw);
        op->headers.completeError(transferError(error.get(), op->uri));
        return;
    }
    op->headers.complete(std::shared_ptr<GInputStream>(input, ObjectUnref{}));
}

void appendHeader(const char* name, const char* value, gpointer data) {
    static_cast<HttpHeaders*>(data)->emplace_back(name, value);
}

}  // namespace

SoupHttpClient::SoupHttpClient() : session_(soup_session_new()) {
    // The stall guard decides when a silent transfer ends; no second, fixed time-out here.
    soup_session_set_timeout(session_, 0);
}

SoupHttpClient::~SoupHttpClient() {
    soup_session_abort(session_);
    g_object_unref(session_);
}

Task<HttpResponse> SoupHttpClient::send(HttpRequest request) {
    // A body of one chunk (every buffered request) is handed over as it is, without joining.
    Bytes body;
    if (request.body.valid()) {
        auto it = request.body.iterator();
        while (co_await it.moveNext(request.abortTrigger)) {
            Bytes chunk = it.takeCurrent();
            if (body.empty()) {
                body = std::move(chunk);
            } else {
                body.insert(body.end(), chunk.begin(), chunk.end());
            }
        }
    }
    auto op = std::make_shared<SendOperation>();
    op->uri = request.url;
    op->message.reset(soup_message_new(request.method.c_str(), request.url.c_str()));
    // libsoup returns null for an address it cannot parse, so this test has to come before the
    // headers are fetched.
    if (!op->message) {
        throw HttpClientException("Invalid request address", request.url);
    }
    SoupMessageHeaders* headers = soup_message_get_request_headers(op->message.get());
    std::optional<std::string> contentType;
    for (const auto& [name, value] : request.headers) {
        // Kept aside because libsoup sets this header together with the body; if it is given
        // twice, the last value wins.
        if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
            if (value.find('/') == std::string::npos) {
                throw HttpClientException("Invalid content type: " + value, request.url);
            }
            contentType = value;
        } else {
            soup_message_headers_append(headers, name.c_str(), value.c_str());
        }
    }
    // An empty body with a content type is still set, so that the header is not lost.
    if (!body.empty() || contentType) {
        // The message takes the body's own buffer instead of a copy of it.
        auto owned = std::make_unique<Bytes>(std::move(body));
        // Read before release() empties the pointer, since C++ does not fix the order in which
        // call arguments are evaluated.
        const std::uint8_t* data = owned->data();
        const gsize size = owned->size();
        GBytes* bytes = g_bytes_new_with_free_func(
            data, size, [](gpointer held) { std::unique_ptr<Bytes>(static_cast<Bytes*>(held)); },
            owned.release());
        soup_message_set_request_body_from_bytes(
            op->message.get(), contentType ? contentType->c_str() : nullptr, bytes);
        g_bytes_unref(bytes);
    }
    if (!request.followRedirects) {
        soup_message_add_flags(op->message.get(), SOUP_MESSAGE_NO_REDIRECT);
    }
    // The lambda holds a raw pointer into op; the registration is declared after op and so is
    // destroyed before this reference to it.
    const CancellationRegistration abort = request.abortTrigger.onCancel(
        [cancellable = op->cancellable.get()] { g_cancellable_cancel(cancellable); });
    soup_session_send_async(session_, op->message.get(), G_PRIORITY_DEFAULT, op->cancellable.get(),
                            &onSent, toUserData(op));
    auto pending = op->headers.future();
    std::shared_ptr<GInputStream> input = co_await std::move(pending);

    HttpResponse response;
    response.statusCode = static_cast<int>(soup_message_get_status(op->message.get()));
    if (const char* reason = soup_message_get_reason_phrase(op->message.get())) {
        response.reasonPhrase = reason;
    }
    SoupMessageHeaders* received = soup_message_get_response_headers(op->message.get());
    soup_message_headers_foreach(received, &appendHeader, &response.headers);
    const goffset length = soup_message_headers_get_content_length(received);
    // libsoup returns 0 both for a length of zero and for an unknown one, so the encoding decides:
    // "Content-Length: 0" gives 0, while a chunked body leaves contentLength unset.
    if (length > 0 || soup_message_headers_get_encoding(received) == SOUP_ENCODING_CONTENT_LENGTH) {
        response.contentLength = length;
    }
    response.url = request.url;
    // BodyReader adopts a reference and input releases its own, hence the extra one.
    response.body = BodyReader::open(G_INPUT_STREAM(g_object_ref(input.get())), request.url);
    co_return response;
}

}  // namespace kestrova::backend
