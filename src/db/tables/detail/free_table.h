// One free-standing descriptor per table for the worker-side helpers: they build statements and
// read rows with it, without needing the database object. Descriptors are immutable once made,
// so sharing one between threads is safe.
#pragma once

namespace kestrova::db::detail {

template <typename Table>
const Table& freeTable() {
    static const Table table(nullptr);
    return table;
}

}  // namespace kestrova::db::detail
