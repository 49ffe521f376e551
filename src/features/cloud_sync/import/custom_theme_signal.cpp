#include "features/cloud_sync/import/custom_theme_signal.h"

#include "db/query/database.h"

namespace kestrova::cloud_sync {

void notifyCustomThemesChanged(db::Database& database) {
    database.notifyUpdates({db::TableUpdate{kCustomThemesTable, db::UpdateKind::update}});
}

}  // namespace kestrova::cloud_sync
