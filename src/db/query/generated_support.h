// What the generated table code (db/gen/*.h, made by tools/dbgen) builds on: values, slots,
// columns, descriptors and result rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/time/date_time.h"
#include "db/query/column.h"
#include "db/query/column_value.h"
#include "db/query/expression.h"
#include "db/query/result_row.h"
#include "db/query/sql_value.h"
#include "db/query/table_info.h"
