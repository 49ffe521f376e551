// The notes export archive before it is encoded: file entries in the order they were added, an
// added name that is already present replacing its entry in place; and its ZIP form (deflate,
// UTF-8 names, mode 0644, one modification time, no folder entries).
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/time/date_time.h"
#include "features/settings_screen/data_hub/services/export_deflate.h"

namespace kestrova::settings_data {

struct ExportEntry {
    std::string name;  // "/"-separated, no leading "/"
    std::string bytes;
    DeflatedBytes deflated;  // when not ok, the encoder deflates `bytes` itself
};

class ExportArchive {
  public:
    // `deflated`, when ok, must be deflateExportBytes(bytes).
    void add(std::string name, std::string bytes, DeflatedBytes deflated = {});
    void reserve(std::size_t count);
    const std::vector<ExportEntry>& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }

  private:
    std::vector<ExportEntry> entries_;
    std::unordered_map<std::string, std::size_t> index_;
};

// The archive as ZIP bytes; `modified` is every entry's time. Throws std::runtime_error with
// libzip's message when encoding fails.
std::string encodeExportZip(const ExportArchive& archive, const DateTime& modified);

}  // namespace kestrova::settings_data
