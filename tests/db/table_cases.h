// The expected columns of a table after an insert that names only its required columns: what
// the shared defaults test checks for every table.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "db/query/sql_value.h"

namespace kestrova::db::testing {

enum class Expect { required, value, currentTime, null };

struct ColumnCase {
    const char* column;
    Expect expect;
    SqlValue value = nullptr;  // written (required) or expected (value)
};

inline ColumnCase req(const char* column, SqlValue value) {
    return {column, Expect::required, std::move(value)};
}
inline ColumnCase def(const char* column, SqlValue value) {
    return {column, Expect::value, std::move(value)};
}
inline ColumnCase now(const char* column) {
    return {column, Expect::currentTime};
}
inline ColumnCase null(const char* column) {
    return {column, Expect::null};
}
inline SqlValue i(std::int64_t v) {
    return v;
}
inline SqlValue s(const char* v) {
    return std::string(v);
}

// Columns that stay NULL, in order.
inline std::vector<ColumnCase> nulls(std::initializer_list<const char*> columns) {
    std::vector<ColumnCase> out;
    for (const char* c : columns) {
        out.push_back(null(c));
    }
    return out;
}

// Runs of cases written in declaration order, as one list.
inline std::vector<ColumnCase> join(std::initializer_list<std::vector<ColumnCase>> runs) {
    std::vector<ColumnCase> out;
    for (const auto& run : runs) {
        out.insert(out.end(), run.begin(), run.end());
    }
    return out;
}

struct TableCase {
    const char* table;
    std::vector<ColumnCase> columns;  // every column, in declaration order
};

inline void PrintTo(const TableCase& c, std::ostream* os) {
    *os << c.table;
}

// The tables of notes and their content, and the AI, sync and calendar tables.
const std::vector<TableCase>& notesTableCases();
const std::vector<TableCase>& aiSyncTableCases();

}  // namespace kestrova::db::testing
