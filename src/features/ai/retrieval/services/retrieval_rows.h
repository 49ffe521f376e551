// Small readers of raw result rows shared by the repository's queries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/time/date_time.h"
#include "db/query/result_row.h"
#include "db/query/session.h"
#include "db/query/table_update.h"

namespace kestrova::retrieval::rows {

std::string text(const db::ResultRow& row, std::string_view label);
std::optional<std::string> optionalText(const db::ResultRow& row, std::string_view label);
std::int64_t integer(const db::ResultRow& row, std::string_view label);
std::optional<std::int64_t> optionalInteger(const db::ResultRow& row, std::string_view label);
// True for 1 (or any non-zero number) and for the text "true".
bool flag(const db::ResultRow& row, std::string_view label);
// Stored whole seconds as a UTC instant.
DateTime utc(const db::ResultRow& row, std::string_view label);
std::optional<DateTime> optionalUtc(const db::ResultRow& row, std::string_view label);
std::int64_t seconds(const DateTime& time);

// A write announced to the watchers of `table`.
std::int64_t write(db::Session& s, std::string_view sql, const std::vector<db::SqlValue>& args,
                   std::string_view table, db::UpdateKind kind = db::UpdateKind::update);

// "?, ?, ?" for n parameters.
std::string placeholders(std::size_t n);

}  // namespace kestrova::retrieval::rows
