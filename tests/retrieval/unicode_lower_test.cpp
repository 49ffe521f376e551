/*
 * Registers unicode_lower on a bare SQLite connection and checks it through SQL, next to the
 * built-in lower, which changes ASCII letters only.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>
#include <string>

#include "core/text/unicode_lower_function.h"

namespace kestrova::search {
namespace {

// SQLite refuses to close a connection that still has open statements, so these must be finalized
// first; lowerOf does that before it returns.
struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};

std::string lowerOf(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &raw, nullptr), SQLITE_OK);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, &sqlite3_finalize);
    EXPECT_EQ(sqlite3_step(raw), SQLITE_ROW);
    const auto* text = sqlite3_column_text(raw, 0);
    // The text belongs to the statement, so it is copied into the returned string before the
    // statement is finalized.
    return text ? reinterpret_cast<const char*>(text) : "(null)";
}

TEST(UnicodeLowerFunction, LowerCasesEveryScript) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    std::unique_ptr<sqlite3, Closer> db(raw);
    ASSERT_TRUE(registerUnicodeLowerFunction(raw));
    EXPECT_EQ(lowerOf(raw,
                      "SELECT unicode_lower('\xC3\x9C"
                      "BER \xC3\x98ST')"),
              "\xC3\xBC"
              "ber \xC3\xB8st");
    // NULL has to stay NULL and not turn into empty text; "(null)" is the mark lowerOf returns for
    // it.
    EXPECT_EQ(lowerOf(raw, "SELECT unicode_lower(NULL)"), "(null)");
    // The built-in stays as it was, so indexes on lower() keep matching their rows.
    EXPECT_EQ(lowerOf(raw,
                      "SELECT lower('\xC3\x9C"
                      "BER')"),
              "\xC3\x9C"
              "ber");
}

}  // namespace
}  // namespace kestrova::search
