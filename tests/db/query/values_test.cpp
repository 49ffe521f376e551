// The stored-value rules of the column kinds: what is written, what reads back, and the text
// forms of values and slots.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "db/query/column_value.h"
#include "db/query/errors.h"
#include "db/query/sql_value.h"

namespace kestrova::db {
namespace {

// Checks how typed column values become SQLite values and come back, and how they print. Values go
// out through toSqlValue and return through a read function for their kind, which throws
// RowMappingError for input it cannot convert. The text, literal and JSON forms are checked
// directly, without a database. The last test covers ColumnValue, whose absent and null states
// must stay apart.
TEST(DateTimeStorage, WritesWholeSecondsCutTowardZero) {
    struct Case {
        std::int64_t millis;
        std::int64_t seconds;
    };
    // The negative cases pin the rounding: -1500 ms must give -1, where flooring would give -2,
    // and -999 ms must give 0.
    for (const Case c : {Case{1'700'000'000'750, 1'700'000'000}, Case{999, 0}, Case{-1500, -1},
                         Case{-999, 0}, Case{-1000, -1}}) {
        EXPECT_EQ(toSqlValue(DateTime::fromMillis(c.millis, true)), SqlValue(c.seconds))
            << c.millis;
    }
}

TEST(DateTimeStorage, ReadsBackAsLocalTimeWithoutTheFraction) {
    const DateTime written = DateTime::localFrom(2024, 3, 5, 12, 0, 0, 750);
    const DateTime read = readDateTime(toSqlValue(written));
    EXPECT_EQ(read, DateTime::localFrom(2024, 3, 5, 12, 0, 0, 0));
    EXPECT_FALSE(read.utc);
    // A UTC time comes back local: the same instant, but not an equal value.
    const DateTime utc = DateTime::fromSeconds(60, true);
    EXPECT_TRUE(readDateTime(toSqlValue(utc)).isAtSameMomentAs(utc));
    EXPECT_NE(readDateTime(toSqlValue(utc)), utc);
    // -1500 ms is stored as -1 and read as -1000 ms, so a time before 1970 moves forward to the
    // whole second.
    EXPECT_EQ(readDateTime(toSqlValue(DateTime::fromMillis(-1500))), DateTime::fromMillis(-1000));
    // 9e15 seconds is 9e18 ms, which still fits 64 bits, so an overflow check on the milliseconds
    // alone would not refuse it.
    EXPECT_THROW(readDateTime(std::int64_t{9'000'000'000'000'000}), RowMappingError);
}

TEST(KindReadRules, IntegerBooleanRealBlob) {
    EXPECT_EQ(readInteger(2.9), 2);
    EXPECT_EQ(readInteger(-2.9), -2);
    EXPECT_EQ(readInteger(std::string(" 42 ")), 42);
    EXPECT_EQ(readInteger(std::string("-9223372036854775808")),
              std::numeric_limits<std::int64_t>::min());
    // Text must be numeric to its last character, and 9223372036854775808 is one past the 64-bit
    // maximum. NaN and 1e19 have to be caught before a cast, because converting them to an integer
    // is undefined behaviour.
    for (const SqlValue& bad : {SqlValue(std::string("4x")), SqlValue(std::string("")),
                                SqlValue(std::string("9223372036854775808")),
                                SqlValue(std::nan("")), SqlValue(1e19), SqlValue(Blob{1})}) {
        EXPECT_THROW(readInteger(bad), RowMappingError) << sqlValueText(bad);
    }
    EXPECT_TRUE(readBoolean(std::int64_t{2}));
    EXPECT_FALSE(readBoolean(std::int64_t{0}));
    EXPECT_FALSE(readBoolean(0.0));
    EXPECT_EQ(readReal(std::int64_t{3}), 3.0);
    EXPECT_THROW(readReal(std::string("1.5")), RowMappingError);
    EXPECT_EQ(readText(std::int64_t{7}), "7");
    // A stored text becomes bytes code unit by code unit, each cut to its low eight bits.
    EXPECT_EQ(readBlob(std::string("A\u00e9\u20ac")), (Blob{0x41, 0xE9, 0xAC}));
    EXPECT_THROW(readBlob(std::int64_t{1}), RowMappingError);
}

TEST(ValueForms, TextLiteralAndJson) {
    EXPECT_EQ(valueText(1.0), "1.0");
    EXPECT_EQ(valueText(0.1), "0.1");
    EXPECT_EQ(valueText(Blob{1, 2, 255}), "[1, 2, 255]");
    EXPECT_EQ(valueText(true), "true");
    EXPECT_EQ(valueText(std::optional<std::string>()), "null");
    EXPECT_EQ(valueText(DateTime::utcFrom(2024, 3, 5, 7, 8, 9, 123)), "2024-03-05 07:08:09.123Z");
    EXPECT_EQ(sqlLiteral(std::string("it's")), "'it''s'");
    EXPECT_EQ(sqlLiteral(0.3), "0.3");
    EXPECT_EQ(sqlLiteral(std::int64_t{-4}), "-4");
    // JSON keeps the full 1500 ms, while the SQL form of the same time would be 1.
    EXPECT_EQ(valueJson(DateTime::fromMillis(1'500, true)), Json(1'500));
    EXPECT_EQ(valueJson(Blob{1, 2}).dump(), "[1,2]");
}

TEST(ColumnValueSlot, AbsentNullAndPresentDiffer) {
    const ColumnValue<std::string> absent;
    // Assigning nullopt gives a present slot that holds null; the default-constructed one above is
    // absent.
    const ColumnValue<std::string> null = std::nullopt;
    const ColumnValue<std::string> text = "x";
    const ColumnValue<std::string> fromOptional = std::optional<std::string>();
    EXPECT_EQ(absent.toString(), "Value.absent()");
    EXPECT_EQ(null.toString(), "Value(null)");
    EXPECT_EQ(text.toString(), "Value(x)");
    EXPECT_EQ(fromOptional, null);
    EXPECT_NE(absent, null);
    EXPECT_FALSE(absent.present());
    EXPECT_TRUE(null.isNull());
    EXPECT_THROW((void)null.value(), std::logic_error);
    EXPECT_EQ(ColumnValue<bool>(true).toString(), "Value(true)");
}

}  // namespace
}  // namespace kestrova::db
