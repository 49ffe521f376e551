/*
 * Lists the tables the local wipe must leave empty and counts their rows afterwards to prove that
 * it did. verifyNoResidualRows walks the sorted list, countRows runs one COUNT query per name, and
 * countFromValue turns the returned cell into an integer. A table that does not exist counts as
 * empty, while another database error ends the check by propagating. No state is kept between
 * calls.
 */
#include "db/table_set.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <set>
#include <variant>

#include "db/gen/tables.h"
#include "db/query/session.h"
#include "db/query/sql_value.h"

namespace kestrova::db {
namespace {

bool isPlainIdentifier(std::string_view name) {
    // The empty test comes first because front() on an empty view is undefined. The casts to
    // unsigned char matter too, since the ctype functions are undefined for negative char values.
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name.front())) != 0) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
    });
}

// The count read back as text and parsed, as the wipe has always done: anything that is not a
// whole number counts 0.
std::int64_t countFromValue(const SqlValue& value) {
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        return *integer;
    }
    // A value of another kind leaves the text empty and so counts 0.
    std::string text;
    if (const auto* string = std::get_if<std::string>(&value)) {
        text = *string;
    } else if (const auto* blob = std::get_if<Blob>(&value)) {
        text.assign(blob->begin(), blob->end());
    } else if (const auto* real = std::get_if<double>(&value)) {
        text = std::to_string(*real);  // never a whole-number text: counts 0, as before
    }
    const auto notSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) == 0; };
    const auto first = std::find_if(text.begin(), text.end(), notSpace);
    const auto last = std::find_if(text.rbegin(), text.rend(), notSpace).base();
    if (first >= last) {
        return 0;
    }
    std::string_view digits(&*first, static_cast<std::size_t>(last - first));
    // from_chars accepts a leading minus but no plus, so " +12 " is trimmed, loses its sign and
    // yields 12.
    if (digits.front() == '+') {
        digits.remove_prefix(1);
    }
    std::int64_t parsed = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    // Both tests are needed: "12abc" parses as 12 without an error but stops before the end, and a
    // number too large for 64 bits reports an error. Either gives 0.
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return 0;
    }
    return parsed;
}

}  // namespace

std::vector<std::string> allTableNames() {
    std::set<std::string> names;
    for (std::string_view name : kSchemaTableNames) {
        names.emplace(name);
    }
    for (std::string_view name : kWipedRawTableNames) {
        names.emplace(name);
    }
    names.emplace("thoughts_fts");
    return {names.begin(), names.end()};
}

bool isMissingTableError(const std::exception& error) noexcept {
    // Copying the message can throw, which would end the process in a noexcept function. Answering
    // false makes countRows rethrow the original error.
    try {
        std::string text = error.what();
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text.find("no such table") != std::string::npos;
    } catch (...) {
        return false;
    }
}

std::int64_t countRows(Session& session, std::string_view tableName) {
    // Stays outside the try block: the rejected name is part of the message, so the name "no such
    // table" would otherwise be caught below and counted as 0.
    if (!isPlainIdentifier(tableName)) {
        throw std::invalid_argument("Not a table name: " + std::string(tableName));
    }
    try {
        const auto rows = session.select("SELECT COUNT(*) AS c FROM " + std::string(tableName));
        if (rows.empty()) {
            return 0;
        }
        return countFromValue(rows.front()["c"]);
    } catch (const std::exception& error) {
        if (isMissingTableError(error)) {
            return 0;
        }
        throw;
    }
}

void verifyNoResidualRows(Session& session) {
    std::string residual;
    for (const std::string& name : allTableNames()) {
        const std::int64_t count = countRows(session, name);
        if (count > 0) {
            // Collects every offender before throwing, for example "ai_skills:2, recap_cards:1".
            residual += (residual.empty() ? "" : ", ") + name + ":" + std::to_string(count);
        }
    }
    if (!residual.empty()) {
        throw ResidualRowsError("Residual local rows remain after wipe: " + residual);
    }
}

}  // namespace kestrova::db
