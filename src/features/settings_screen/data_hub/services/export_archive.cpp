#include "features/settings_screen/data_hub/services/export_archive.h"

#include <zip.h>

#include <ctime>
#include <memory>
#include <stdexcept>

namespace kestrova::settings_data {
namespace {

struct SourceUnref {
    void operator()(zip_source_t* s) const { zip_source_free(s); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceUnref>;

[[noreturn]] void fail(std::string_view what, zip_error_t* error) {
    std::string message = std::string(what) + ": " + zip_error_strerror(error);
    zip_error_fini(error);
    throw std::runtime_error(message);
}

[[noreturn]] void fail(std::string_view what, zip_t* archive) {
    std::string message = std::string(what) + ": " + zip_strerror(archive);
    zip_discard(archive);
    throw std::runtime_error(message);
}

constexpr zip_uint32_t kRegularFile0644 = 0100644u << 16;

}  // namespace

void ExportArchive::add(std::string name, std::string bytes) {
    if (const auto it = index_.find(name); it != index_.end()) {
        entries_[it->second].bytes = std::move(bytes);
        return;
    }
    index_.emplace(name, entries_.size());
    entries_.push_back({std::move(name), std::move(bytes)});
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
    zip_source_keep(buffer.get());  // the bytes are read back after zip_close
    const auto mtime = static_cast<time_t>(modified.epochMicros / 1000000);
    for (const ExportEntry& entry : archive.entries()) {
        // The archive's entries outlive zip_close, so the bytes are not copied.
        zip_source_t* data = zip_source_buffer(zip, entry.bytes.data(), entry.bytes.size(), 0);
        if (data == nullptr) {
            fail("Could not add " + entry.name, zip);
        }
        const zip_int64_t index = zip_file_add(zip, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8);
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
