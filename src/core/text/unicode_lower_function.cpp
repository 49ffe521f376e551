/*
 * Adds a one-argument SQL function to an SQLite connection that lower-cases text with
 * text::toLower and passes NULL through as NULL.
 */
#include "core/text/unicode_lower_function.h"

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "core/text/case.h"

namespace kestrova::search {
namespace {

void unicodeLower(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // The text call comes before the byte count because it may convert the value, and the count
    // must describe the converted form.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int size = sqlite3_value_bytes(argv[0]);
    if (bytes == nullptr) {
        sqlite3_result_null(context);
        return;
    }
    const std::string lowered =
        text::toLower(std::string_view(bytes, static_cast<std::size_t>(size)));
    // SQLITE_TRANSIENT makes SQLite copy the bytes before lowered is destroyed on return.
    sqlite3_result_text(context, lowered.data(), static_cast<int>(lowered.size()),
                        SQLITE_TRANSIENT);
}

}  // namespace

bool registerUnicodeLowerFunction(sqlite3* connection) {
    return sqlite3_create_function_v2(connection, "unicode_lower", 1,
                                      SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                      nullptr, &unicodeLower, nullptr, nullptr,
                                      nullptr) == SQLITE_OK;
}

}  // namespace kestrova::search
