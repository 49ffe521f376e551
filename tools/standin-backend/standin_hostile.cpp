// Answers of a hostile or broken server. The streamed ones add a piece only when the previous one
// has gone out, so the stand-in's memory stays flat however long the client keeps reading.
#include <zlib.h>

#include <memory>
#include <vector>

#include "standin_internal.h"

namespace kestrova::standin {
namespace {

constexpr std::size_t kPiece = 65536;

class GzipZeros {
  public:
    GzipZeros() {
        // 15 + 16: a gzip wrapper, which the client's content decoder unpacks.
        ok_ = deflateInit2(&stream_, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9,
                           Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~GzipZeros() {
        if (ok_) {
            deflateEnd(&stream_);
        }
    }
    GzipZeros(const GzipZeros&) = delete;
    GzipZeros& operator=(const GzipZeros&) = delete;

    // About 4 KiB of gzip that unpacks to 4 MiB of zeros.
    std::string next() {
        static const std::vector<Bytef> zeros(std::size_t{4} << 20, 0);
        std::string out;
        if (!ok_) {
            return out;
        }
        stream_.next_in = const_cast<Bytef*>(zeros.data());
        stream_.avail_in = static_cast<uInt>(zeros.size());
        Bytef buffer[16384];
        do {
            stream_.next_out = buffer;
            stream_.avail_out = sizeof buffer;
            deflate(&stream_, Z_SYNC_FLUSH);
            out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - stream_.avail_out);
        } while (stream_.avail_in > 0 || stream_.avail_out == 0);
        return out;
    }

  private:
    z_stream stream_{};
    bool ok_ = false;
};

struct Streamed {
    HostileBody kind = HostileBody::endlessChunked;
    GzipZeros gzip;
    std::string filler = std::string(kPiece, ' ');
};

void appendPiece(SoupServerMessage* msg, Streamed& state) {
    SoupMessageBody* body = soup_server_message_get_response_body(msg);
    const std::string piece =
        state.kind == HostileBody::gzipBomb ? state.gzip.next() : state.filler;
    soup_message_body_append(body, SOUP_MEMORY_COPY, piece.data(), piece.size());
}

void onWroteChunk(SoupServerMessage* msg, gpointer data) {
    appendPiece(msg, *static_cast<Streamed*>(data));
}

}  // namespace

std::string deepJsonText(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

void respondHostile(SoupServerMessage* msg, const HostileAnswer& answer) {
    if (answer.body == HostileBody::deepJson) {
        respondBytes(msg, 200, "application/json", deepJsonText(answer.depth));
        return;
    }
    soup_server_message_set_status(msg, 200, nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
    soup_message_headers_set_content_type(headers, "application/json", nullptr);
    if (answer.body == HostileBody::hugeDeclared) {
        soup_message_headers_set_content_length(headers, std::int64_t{2} << 30);
    } else {
        soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
    }
    if (answer.body == HostileBody::gzipBomb) {
        soup_message_headers_replace(headers, "Content-Encoding", "gzip");
    }
    soup_message_body_set_accumulate(soup_server_message_get_response_body(msg), FALSE);
    auto owned = std::make_unique<Streamed>();
    owned->kind = answer.body;
    Streamed* state = owned.get();
    // The state lives exactly as long as the message; the handler goes with the message too.
    g_object_set_data_full(G_OBJECT(msg), "standin-hostile", owned.release(), [](gpointer data) {
        std::unique_ptr<Streamed>(static_cast<Streamed*>(data)).reset();
    });
    g_signal_connect(msg, "wrote-chunk", G_CALLBACK(onWroteChunk), state);
    appendPiece(msg, *state);
    appendPiece(msg, *state);
}

}  // namespace kestrova::standin
