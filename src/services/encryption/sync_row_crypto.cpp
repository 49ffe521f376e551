#include "services/encryption/sync_row_crypto.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "core/json/json_reader.h"
#include "core/text/base64.h"
#include "core/text/utf.h"
#include "services/encryption/named_worker.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::services {
namespace {

using cloud_sync::Json;
using cloud_sync::SyncFormatException;
using cloud_sync::SyncTypeError;

std::span<const std::uint8_t> asBytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void decodeField(const std::string& text, const char* name, Bytes& out) {
    if (!text::base64DecodeInto(text, out)) {
        throw SyncFormatException(std::string("Invalid base64 in ") + name);
    }
}

// Encrypts the rows of one part of a batch on one thread: one cipher context for the key, the
// nonces drawn from the random source in one call, and the plaintext and cipher text written to
// buffers kept from row to row.
class RowSealer {
  public:
    RowSealer(std::span<const std::uint8_t> key, std::size_t rows)
        : cipher_(key, AesGcmContext::Direction::encrypt),
          nonces_(secureRandomBytes(rows * kGcmNonceLength)) {}

    EncryptedSyncRow operator()(const SyncRow& row) {
        plain_.clear();
        row.appendJsonText(plain_);
        const std::span<const std::uint8_t> nonce = std::span<const std::uint8_t>(nonces_).subspan(
            used_ * kGcmNonceLength, kGcmNonceLength);
        ++used_;
        cipherText_.resize(plain_.size());
        std::array<std::uint8_t, kGcmTagLength> tag{};
        cipher_.encrypt(nonce, asBytes(plain_), cipherText_.data(), tag);
        EncryptedSyncRow out;
        out.tableName = row.tableName;
        out.rowId = row.rowId;
        out.encryptedData = text::base64Encode(cipherText_);
        out.nonce = text::base64Encode(nonce);
        out.authTag = text::base64Encode(tag);
        out.updatedAt = row.updatedAt.toUtc();
        out.deleted = row.deleted;
        out.rowVersion = row.version < 1 ? 1 : row.version;
        out.baseVersion = row.version > 1 ? row.version - 1 : 0;
        out.lastWriterDeviceId = row.lastWriterDeviceId;
        return out;
    }

  private:
    AesGcmContext cipher_;
    Bytes nonces_;
    std::size_t used_ = 0;
    std::string plain_;
    Bytes cipherText_;
};

// The older plaintext form: the object is the data map, the envelope's clear fields fill in.
SyncRow assembleFromDataMap(const Json& object, const EncryptedSyncRow& envelope) {
    auto textOr = [&](const char* key, const std::string& fallback) {
        const auto it = object.find(key);
        if (it == object.end() || it->is_null()) {
            return fallback;
        }
        if (!it->is_string()) {
            throw SyncTypeError(std::string(key) + " must be a string");
        }
        return it->get<std::string>();
    };
    SyncRow row;
    row.data = object;
    row.tableName = textOr("table_name", envelope.tableName);
    row.rowId = textOr("row_id", envelope.rowId);
    const auto writer = object.find("last_writer_device_id");
    if (writer != object.end() && !writer->is_null()) {
        if (!writer->is_string()) {
            throw SyncTypeError("last_writer_device_id must be a string");
        }
        row.lastWriterDeviceId = writer->get<std::string>();
    } else {
        row.lastWriterDeviceId = envelope.lastWriterDeviceId;
    }
    const auto deleted = object.find("deleted");
    row.deleted =
        deleted != object.end() && deleted->is_boolean() ? deleted->get<bool>() : envelope.deleted;
    const auto updated = object.find("updated_at");
    if (updated != object.end() && updated->is_string()) {
        const auto time = cloud_sync::parseSyncTime(updated->get_ref<const std::string&>());
        if (!time) {
            throw SyncFormatException("Invalid date format: " + updated->get<std::string>());
        }
        row.updatedAt = *time;
    } else {
        row.updatedAt = envelope.updatedAt.toUtc();
    }
    std::int64_t version = 1;
    const auto versionValue = object.find("version");
    if (versionValue != object.end()) {
        if (versionValue->is_number_integer()) {
            version = versionValue->get<std::int64_t>();
        } else if (versionValue->is_string()) {
            version = cloud_sync::parseDecimalInt(versionValue->get_ref<const std::string&>())
                          .value_or(1);
        }
    }
    row.version = version < 1 ? 1 : version;
    return row;
}

// Decrypts the rows of one part of a batch on one thread: one cipher context for the key, and the
// cipher text decoded into a buffer kept from row to row and decrypted where it lies.
class RowOpener {
  public:
    RowOpener(std::span<const std::uint8_t> key, std::size_t /*rows*/)
        : cipher_(key, AesGcmContext::Direction::decrypt) {}

    SyncRow operator()(const EncryptedSyncRow& envelope) {
        if (envelope.encryptedData.empty() || envelope.nonce.empty() || envelope.authTag.empty()) {
            throw SyncFormatException("Missing encrypted payload components");
        }
        decodeField(envelope.encryptedData, "encrypted_data", bytes_);
        decodeField(envelope.nonce, "nonce", nonce_);
        decodeField(envelope.authTag, "auth_tag", tag_);
        cipher_.decrypt(nonce_, bytes_, tag_, bytes_.data());
        const std::string_view text(reinterpret_cast<const char*>(bytes_.data()), bytes_.size());
        return rowFromPayload(text, envelope);
    }

  private:
    static SyncRow rowFromPayload(std::string_view text, const EncryptedSyncRow& envelope) {
        // The parser accepts strict UTF-8 only, so a payload it reads is valid UTF-8 unless a
        // NUL byte ended its reading early: the separate check runs only then, or to name the
        // fault of a payload it refused.
        const bool hasNul = std::memchr(text.data(), '\0', text.size()) != nullptr;
        if (hasNul && !text::isValidUtf8(text)) {
            throw SyncFormatException("Decrypted payload is not valid UTF-8");
        }
        // The usual payload is read member by member into the row; the older form (the data
        // map alone) and anything malformed take the general path.
        std::optional<SyncRow> read = SyncRow::fromJsonText(text);
        if (!read) {
            read = rowFromTree(text, envelope);
        }
        SyncRow row = std::move(*read);
        // The clear table name and row id decide where the import writes; a payload naming
        // another row would let whoever controls the server move content between rows under
        // one key.
        if (row.tableName != envelope.tableName || row.rowId != envelope.rowId) {
            throw SyncFormatException("Decrypted row identity does not match its envelope");
        }
        return row;
    }

    static SyncRow rowFromTree(std::string_view text, const EncryptedSyncRow& envelope) {
        Json object = readJsonOrDiscarded<Json>(text);
        if (object.is_discarded() || !object.is_object()) {
            if (!text::isValidUtf8(text)) {
                throw SyncFormatException("Decrypted payload is not valid UTF-8");
            }
            throw SyncFormatException("Decrypted payload is not a JSON object");
        }
        return object.contains("table_name") && object.contains("data")
                   ? SyncRow::fromJson(std::move(object))
                   : assembleFromDataMap(object, envelope);
    }

    AesGcmContext cipher_;
    Bytes bytes_;
    Bytes nonce_;
    Bytes tag_;
};

// Rows one by one through one worker; a row that fails is listed and the others go on.
template <typename Out, typename Worker, typename In>
SyncRowCryptoBatchResult<Out> eachRow(std::span<const std::uint8_t> key, std::span<const In> rows) {
    SyncRowCryptoBatchResult<Out> result;
    if (rows.empty()) {
        return result;
    }
    std::optional<Worker> work;
    std::string setupError;
    try {
        work.emplace(key, rows.size());
    } catch (const std::exception& error) {
        // A key of the wrong length fails every row, each listed like any other failure.
        setupError = error.what();
    }
    result.rows.reserve(rows.size());
    for (const In& row : rows) {
        try {
            if (!work) {
                throw std::runtime_error(setupError);
            }
            result.rows.push_back((*work)(row));
        } catch (const std::exception& error) {
            result.failures.push_back({row.tableName, row.rowId, error.what()});
        }
    }
    return result;
}

// A large batch (a first sync moves thousands of rows) is split over a few threads that each take
// a contiguous part; the parts are joined back in input order, so the result is the same as one
// pass over the rows.
template <typename Out, typename Worker, typename In>
SyncRowCryptoBatchResult<Out> inChunks(std::span<const std::uint8_t> key,
                                       const std::vector<In>& rows) {
    // A download page or an upload batch (1000 rows) takes all four: on one thread its ≈20 ms
    // held up each page's import.
    constexpr std::size_t kRowsPerPart = 250;
    constexpr std::size_t kMaxParts = 4;
    const std::size_t cores = std::max(1U, std::thread::hardware_concurrency());
    const std::size_t parts =
        std::min({kMaxParts, cores, std::max<std::size_t>(1, rows.size() / kRowsPerPart)});
    const std::span<const In> all(rows);
    if (parts <= 1) {
        return eachRow<Out, Worker>(key, all);
    }
    const std::size_t size = (rows.size() + parts - 1) / parts;
    std::vector<SyncRowCryptoBatchResult<Out>> results(parts);
    std::vector<std::exception_ptr> errors(parts);
    {
        std::vector<std::jthread> helpers;
        for (std::size_t part = 1; part < parts; ++part) {
            helpers.emplace_back([&, part] {
                nameCurrentThread("cloud_sync.rows");
                try {
                    results[part] = eachRow<Out, Worker>(
                        key,
                        all.subspan(part * size).first(std::min(size, rows.size() - part * size)));
                } catch (...) {
                    errors[part] = std::current_exception();
                }
            });
        }
        results[0] = eachRow<Out, Worker>(key, all.first(size));
    }
    SyncRowCryptoBatchResult<Out> joined = std::move(results[0]);
    for (std::size_t part = 1; part < parts; ++part) {
        if (errors[part]) {
            std::rethrow_exception(errors[part]);
        }
        std::move(results[part].rows.begin(), results[part].rows.end(),
                  std::back_inserter(joined.rows));
        std::move(results[part].failures.begin(), results[part].failures.end(),
                  std::back_inserter(joined.failures));
    }
    return joined;
}

}  // namespace

SyncRowCryptoBatchResult<EncryptedSyncRow> encryptSyncRows(std::span<const std::uint8_t> key,
                                                           const std::vector<SyncRow>& rows) {
    return inChunks<EncryptedSyncRow, RowSealer>(key, rows);
}

SyncRowCryptoBatchResult<SyncRow> decryptSyncRows(const std::vector<EncryptedSyncRow>& rows,
                                                  std::span<const std::uint8_t> key) {
    return inChunks<SyncRow, RowOpener>(key, rows);
}

Bytes encryptMedia(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> key) {
    const Bytes nonce = secureRandomBytes(kGcmNonceLength);
    const GcmSealed sealed = aesGcmEncrypt(key, nonce, bytes);
    Bytes object;
    object.reserve(kMediaHeaderLength + sealed.cipherText.size());
    object.push_back(kMediaFormatVersion);
    object.insert(object.end(), nonce.begin(), nonce.end());
    object.insert(object.end(), sealed.tag.begin(), sealed.tag.end());
    object.insert(object.end(), sealed.cipherText.begin(), sealed.cipherText.end());
    return object;
}

Bytes decryptMedia(const std::optional<std::string>& expectedSha256,
                   std::span<const std::uint8_t> key, std::span<const std::uint8_t> object) {
    if (object.size() < kMediaHeaderLength) {
        throw SyncFormatException("Encrypted media payload is truncated");
    }
    if (object[0] != kMediaFormatVersion) {
        throw SyncFormatException("Unsupported encrypted media payload version: " +
                                  std::to_string(object[0]));
    }
    const auto nonce = object.subspan(1, kGcmNonceLength);
    const auto tag = object.subspan(1 + kGcmNonceLength, kGcmTagLength);
    Bytes plain = aesGcmDecrypt(key, nonce, object.subspan(kMediaHeaderLength), tag);
    if (expectedSha256) {
        const std::string& raw = *expectedSha256;
        const auto first = raw.find_first_not_of(" \t\r\n\f\v");
        if (first != std::string::npos) {
            const auto last = raw.find_last_not_of(" \t\r\n\f\v");
            if (sha256Hex(plain) != raw.substr(first, last - first + 1)) {
                throw SyncFormatException("Downloaded media hash mismatch");
            }
        }
    }
    return plain;
}

Task<SyncRowCryptoBatchResult<EncryptedSyncRow>> encryptSyncRowsInWorker(
    Bytes key, std::vector<SyncRow> rows) {
    if (rows.empty()) {
        co_return SyncRowCryptoBatchResult<EncryptedSyncRow>{};
    }
    auto job = [key = std::move(key), rows = std::move(rows)] {
        return encryptSyncRows(key, rows);
    };
    auto task = runOnNamedThread("cloud_sync.encrypt_rows", std::move(job));
    co_return co_await std::move(task);
}

Task<SyncRowCryptoBatchResult<SyncRow>> decryptSyncRowsInWorker(std::vector<EncryptedSyncRow> rows,
                                                                Bytes key) {
    if (rows.empty()) {
        co_return SyncRowCryptoBatchResult<SyncRow>{};
    }
    auto job = [key = std::move(key), rows = std::move(rows)] {
        return decryptSyncRows(rows, key);
    };
    auto task = runOnNamedThread("cloud_sync.decrypt_rows", std::move(job));
    co_return co_await std::move(task);
}

Task<Bytes> encryptMediaInWorker(Bytes bytes, Bytes key) {
    auto job = [bytes = std::move(bytes), key = std::move(key)] {
        return encryptMedia(bytes, key);
    };
    auto task = runOnNamedThread("cloud_sync.encrypt_media", std::move(job));
    co_return co_await std::move(task);
}

Task<Bytes> decryptMediaInWorker(std::optional<std::string> expectedSha256, Bytes key,
                                 Bytes bytes) {
    auto job = [expectedSha256 = std::move(expectedSha256), key = std::move(key),
                bytes = std::move(bytes)] { return decryptMedia(expectedSha256, key, bytes); };
    auto task = runOnNamedThread("cloud_sync.decrypt_media", std::move(job));
    co_return co_await std::move(task);
}

}  // namespace kestrova::services
