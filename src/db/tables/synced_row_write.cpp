#include "db/tables/synced_row_write.h"

namespace kestrova::db {

ColumnMap withUpdateBookkeeping(ColumnMap columns, const WriteStamp& stamp) {
    columns.add("updated_at", toSqlValue(stamp.now));
    columns.addExpression("version", sqlExpression(quoteIdentifier("version") + " + 1"));
    columns.add("last_writer_device_id", stamp.deviceId);
    return columns;
}

}  // namespace kestrova::db
