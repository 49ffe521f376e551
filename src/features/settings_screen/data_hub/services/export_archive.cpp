/*
 * Builds a ZIP in memory with libzip from entries that are, where possible, already deflated.
 * encodeExportZip fills the gaps through deflateMissing, adds the entries as sources that pass
 * finished data through, or as plain buffers where deflating failed, and reads the result back
 * once the archive is closed. libzip pulls from these sources inside zip_close, so the entries and
 * the late results must stay alive and unchanged until it returns.
 */
#include "features/settings_screen/data_hub/services/export_archive.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kestrova::settings_data {
namespace {

struct SourceUnref {
    void operator()(zip_source_t* s) const { zip_source_free(s); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceUnref>;

// The message is built before zip_error_fini, which may free the text that zip_error_strerror
// points to.
[[noreturn]] void fail(std::string_view what, zip_error_t* error) {
    std::string message = std::string(what) + ": " + zip_error_strerror(error);
    zip_error_fini(error);
    throw std::runtime_error(message);
}

// Takes over the archive: the text is copied first, since zip_discard frees the archive it belongs
// to. Callers must not use the archive afterwards.
[[noreturn]] void fail(std::string_view what, zip_t* archive) {
    std::string message = std::string(what) + ": " + zip_strerror(archive);
    zip_discard(archive);
    throw std::runtime_error(message);
}

// ZIP keeps Unix permissions in the upper 16 bits of the external attributes; 0100644 is octal for
// a regular file with mode 0644.
constexpr zip_uint32_t kRegularFile0644 = 0100644u << 16;

// The entries not yet deflated, deflated on the cores there are: libzip deflates one entry
// after another, which made the export of a large library wait on one core.
std::vector<DeflatedBytes> deflateMissing(const std::vector<ExportEntry>& entries) {
    std::vector<std::size_t> missing;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].deflated.ok) {
            missing.push_back(i);
        }
    }
    // Same length as `entries`, so one position serves both; the slot of an entry that was already
    // deflated stays at its default, with ok false.
    std::vector<DeflatedBytes> out(entries.size());
    const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
    {
        std::vector<std::jthread> workers;
        for (std::size_t t = 0; t < threads && t < missing.size(); ++t) {
            workers.emplace_back([&entries, &missing, &out, t, threads] {
                // The work is dealt out in strides: with 3 threads and 7 missing entries, worker 0
                // takes items 0, 3 and 6. No two workers write the same slot of `out`, so no lock
                // is needed.
                for (std::size_t k = t; k < missing.size(); k += threads) {
                    out[missing[k]] = deflateExportBytes(entries[missing[k]].bytes);
                }
            });
        }
    }  // joined here
    return out;
}

// A libzip source that hands over data already deflated, with its size and CRC, so that
// zip_close copies it instead of compressing it again.
struct DeflatedSource {
    // Not owned, and read during zip_close, so the data it points to must outlive that call.
    const DeflatedBytes* data = nullptr;
    zip_uint64_t size = 0;
    zip_uint64_t offset = 0;
    time_t mtime = 0;
    zip_error_t error{};
};

zip_int64_t deflatedSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    auto* source = static_cast<DeflatedSource*>(state);
    switch (cmd) {
        case ZIP_SOURCE_OPEN:
            source->offset = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            // At the end `left` is 0 and so is the result, which tells libzip the data is
            // finished. With 10,000 bytes and 8,192 asked for each time, the reads return 8,192,
            // then 1,808, then 0.
            const zip_uint64_t left = source->data->data.size() - source->offset;
            const zip_uint64_t n = std::min(left, length);
            std::memcpy(data, source->data->data.data() + source->offset, n);
            source->offset += n;
            return static_cast<zip_int64_t>(n);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                        ZIP_STAT_MTIME;
            st->size = source->size;
            st->comp_size = source->data->data.size();
            st->comp_method = ZIP_CM_DEFLATE;
            st->crc = source->data->crc;
            st->mtime = source->mtime;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&source->error, data, length);
        case ZIP_SOURCE_FREE:
            // libzip sends this when it drops the source for good, so the state made in sourceOf
            // is deleted here.
            zip_error_fini(&source->error);
            delete source;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

zip_source_t* sourceOf(zip_t* zip, const DeflatedBytes& deflated, time_t mtime,
                       const ExportEntry& entry) {
    if (!deflated.ok) {
        // Left to libzip to deflate (the archive's entries outlive zip_close: no copy).
        return zip_source_buffer(zip, entry.bytes.data(), entry.bytes.size(), 0);
    }
    auto* state = new DeflatedSource{&deflated, entry.bytes.size(), 0, mtime, {}};
    zip_error_init(&state->error);
    zip_source_t* source = zip_source_function(zip, deflatedSource, state);
    // Without a source no ZIP_SOURCE_FREE will arrive, so the state is released by hand.
    if (source == nullptr) {
        zip_error_fini(&state->error);
        delete state;
    }
    return source;
}

}  // namespace

void ExportArchive::add(std::string name, std::string bytes, DeflatedBytes deflated) {
    if (const auto it = index_.find(name); it != index_.end()) {
        entries_[it->second].bytes = std::move(bytes);
        entries_[it->second].deflated = std::move(deflated);
        return;
    }
    // The name is copied into the index first, because the next line moves it away; the position
    // stored is the one the new entry is about to get.
    index_.emplace(name, entries_.size());
    entries_.push_back({std::move(name), std::move(bytes), std::move(deflated)});
}

void ExportArchive::reserve(std::size_t count) {
    entries_.reserve(count);
    index_.reserve(count);
}

std::string encodeExportZip(const ExportArchive& archive, const DateTime& modified) {
    zip_error_t error;
    zip_error_init(&error);
    SourcePtr buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer) {
        fail("Could not create the archive buffer", &error);
    }
    zip_t* zip = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
    if (zip == nullptr) {
        fail("Could not start the archive", &error);
    }
    zip_error_fini(&error);
    // A successful open gives the archive the reference that SourcePtr also frees; this adds a
    // second one, so each can release its own.
    zip_source_keep(buffer.get());  // the bytes are read back after zip_close
    const auto mtime = static_cast<time_t>(modified.epochMicros / 1000000);
    // Outlives zip_close, which reads the deflated bytes.
    const std::vector<DeflatedBytes> late = deflateMissing(archive.entries());
    for (std::size_t n = 0; n < archive.entries().size(); ++n) {
        const ExportEntry& entry = archive.entries()[n];
        const DeflatedBytes& deflated = entry.deflated.ok ? entry.deflated : late[n];
        zip_source_t* data = sourceOf(zip, deflated, mtime, entry);
        if (data == nullptr) {
            fail("Could not add " + entry.name, zip);
        }
        const zip_int64_t index = zip_file_add(zip, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8);
        // zip_file_add takes over the source only on success, so after a failure it still has to
        // be freed here.
        if (index < 0) {
            zip_source_free(data);
            fail("Could not add " + entry.name, zip);
        }
        const auto i = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(zip, i, ZIP_CM_DEFLATE, 0) != 0 ||
            zip_file_set_external_attributes(zip, i, 0, ZIP_OPSYS_UNIX, kRegularFile0644) != 0 ||
            zip_file_set_mtime(zip, i, mtime, 0) != 0) {
            fail("Could not describe " + entry.name, zip);
        }
    }
    // A failed zip_close leaves the archive open, which is why fail can still read its error and
    // discard it.
    if (zip_close(zip) != 0) {
        fail("Could not write the archive", zip);
    }
    if (zip_source_open(buffer.get()) != 0) {
        throw std::runtime_error("Could not read the archive back");
    }
    std::string out;
    if (zip_source_seek(buffer.get(), 0, SEEK_END) == 0) {
        const zip_int64_t size = zip_source_tell(buffer.get());
        if (size > 0 && zip_source_seek(buffer.get(), 0, SEEK_SET) == 0) {
            out.resize(static_cast<std::size_t>(size));
            const zip_int64_t read = zip_source_read(buffer.get(), out.data(), out.size());
            // A read error leaves an empty string, which the check below turns into an exception.
            out.resize(read < 0 ? 0 : static_cast<std::size_t>(read));
        }
    }
    zip_source_close(buffer.get());
    if (out.empty()) {
        throw std::runtime_error("The archive came out empty");
    }
    return out;
}

}  // namespace kestrova::settings_data
