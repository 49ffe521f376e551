// The raw-SQL tables: their columns are a stored format read by the settings, notification,
// recap, assistant and festive code, so the texts here change only together with an upgrade step.
#include <string>
#include <vector>

#include "db/creation/schema_statements.h"

namespace kestrova::db {

const std::string& customThemesTableStatement() {
    static const std::string statement = R"(CREATE TABLE IF NOT EXISTS custom_themes (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  sync_id TEXT,
  name TEXT NOT NULL,
  base_theme_name TEXT NOT NULL,
  note_color INTEGER NOT NULL,
  task_color INTEGER NOT NULL DEFAULT 4293972602,
  new_thought_outline_color INTEGER NOT NULL,
  project_color INTEGER NOT NULL,
  event_color INTEGER NOT NULL,
  checkbox_color INTEGER NOT NULL,
  link_color INTEGER NOT NULL DEFAULT 4287587316,
  primary_color INTEGER NOT NULL,
  secondary_color INTEGER NOT NULL,
  accent_color INTEGER NOT NULL,
  background_color INTEGER NOT NULL,
  editor_surface_color INTEGER NOT NULL,
  surface_color INTEGER NOT NULL,
  text_color INTEGER NOT NULL,
  heading_1_color INTEGER NOT NULL,
  heading_2_color INTEGER NOT NULL,
  heading_3_color INTEGER NOT NULL,
  heading_4_color INTEGER NOT NULL,
  heading_5_color INTEGER NOT NULL,
  heading_6_color INTEGER NOT NULL,
  bold_color INTEGER NOT NULL,
  italic_color INTEGER NOT NULL,
  list_color INTEGER NOT NULL,
  bullet_list_color INTEGER NOT NULL,
  numbered_list_color INTEGER NOT NULL,
  override_auto_contrast INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted INTEGER NOT NULL DEFAULT 0,
  version INTEGER NOT NULL DEFAULT 1,
  last_writer_device_id TEXT
);)";
    return statement;
}

const std::vector<std::string>& notificationTableStatements() {
    static const std::vector<std::string> statements = {
        R"(CREATE TABLE IF NOT EXISTS notification_preferences (
  id INTEGER NOT NULL PRIMARY KEY CHECK (id = 1),
  sync_id TEXT NOT NULL UNIQUE,
  notifications_enabled INTEGER NOT NULL DEFAULT 1,
  event_enabled INTEGER NOT NULL DEFAULT 1,
  due_enabled INTEGER NOT NULL DEFAULT 1,
  reminder_enabled INTEGER NOT NULL DEFAULT 1,
  event_lead_minutes INTEGER NOT NULL DEFAULT 30,
  due_primary_lead_minutes INTEGER NOT NULL DEFAULT 60,
  due_additional_lead_minutes TEXT NOT NULL DEFAULT '',
  reminder_lead_minutes INTEGER NOT NULL DEFAULT 0,
  updated_at INTEGER NOT NULL,
  deleted INTEGER NOT NULL DEFAULT 0,
  version INTEGER NOT NULL DEFAULT 1,
  last_writer_device_id TEXT
);)",
        R"(CREATE TABLE IF NOT EXISTS notification_occurrences (
  sync_id TEXT NOT NULL PRIMARY KEY,
  thought_sync_id TEXT NOT NULL,
  occurrence_type TEXT NOT NULL CHECK (occurrence_type IN ('event', 'due', 'reminder')),
  fire_at INTEGER NOT NULL,
  fired_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted INTEGER NOT NULL DEFAULT 0,
  version INTEGER NOT NULL DEFAULT 1,
  last_writer_device_id TEXT
);)",
        "CREATE UNIQUE INDEX IF NOT EXISTS idx_notification_occurrence_unique ON "
        "notification_occurrences(thought_sync_id, occurrence_type, fire_at);",
        "CREATE INDEX IF NOT EXISTS idx_notification_occurrences_updated ON "
        "notification_occurrences(updated_at);",
    };
    return statements;
}

const std::vector<std::string>& recapTableStatements() {
    static const std::vector<std::string> statements = {
        R"(CREATE TABLE IF NOT EXISTS recap_daily_thought_metrics (
  sync_id TEXT NOT NULL PRIMARY KEY,
  day_key TEXT NOT NULL,
  device_id TEXT NOT NULL,
  thought_sync_id TEXT NOT NULL,
  river_sync_id TEXT,
  words_added INTEGER NOT NULL DEFAULT 0,
  words_deleted INTEGER NOT NULL DEFAULT 0,
  checkboxes_checked INTEGER NOT NULL DEFAULT 0,
  checkboxes_unchecked INTEGER NOT NULL DEFAULT 0,
  read_ms INTEGER NOT NULL DEFAULT 0,
  open_count INTEGER NOT NULL DEFAULT 0,
  edit_count INTEGER NOT NULL DEFAULT 0,
  thought_created_count INTEGER NOT NULL DEFAULT 0,
  thought_deleted_count INTEGER NOT NULL DEFAULT 0,
  thought_archived_count INTEGER NOT NULL DEFAULT 0,
  thought_unarchived_count INTEGER NOT NULL DEFAULT 0,
  tz_offset_minutes INTEGER NOT NULL DEFAULT 0,
  updated_at INTEGER NOT NULL,
  deleted INTEGER NOT NULL DEFAULT 0,
  version INTEGER NOT NULL DEFAULT 1,
  last_writer_device_id TEXT
);)",
        "CREATE UNIQUE INDEX IF NOT EXISTS idx_recap_daily_metric_unique ON "
        "recap_daily_thought_metrics(day_key, thought_sync_id, device_id);",
        "CREATE INDEX IF NOT EXISTS idx_recap_daily_metric_updated ON "
        "recap_daily_thought_metrics(updated_at);",
        "CREATE INDEX IF NOT EXISTS idx_recap_daily_metric_day ON "
        "recap_daily_thought_metrics(day_key);",
        "CREATE INDEX IF NOT EXISTS idx_recap_daily_metric_thought ON "
        "recap_daily_thought_metrics(thought_sync_id);",
        R"(CREATE TABLE IF NOT EXISTS recap_cards (
  sync_id TEXT NOT NULL PRIMARY KEY,
  period_type TEXT NOT NULL CHECK (period_type IN ('day', 'week', 'month', 'year')),
  period_start_day TEXT NOT NULL,
  period_end_day TEXT NOT NULL,
  stats_json TEXT NOT NULL,
  highlights_json TEXT NOT NULL,
  quality TEXT NOT NULL CHECK (quality IN ('full', 'partial')),
  source_mode TEXT NOT NULL CHECK (source_mode IN ('exact', 'hybrid_backfill')),
  generated_at INTEGER NOT NULL,
  viewed_at INTEGER,
  updated_at INTEGER NOT NULL,
  deleted INTEGER NOT NULL DEFAULT 0,
  version INTEGER NOT NULL DEFAULT 1,
  last_writer_device_id TEXT
);)",
        "CREATE UNIQUE INDEX IF NOT EXISTS idx_recap_cards_period_start ON "
        "recap_cards(period_type, period_start_day);",
        "CREATE INDEX IF NOT EXISTS idx_recap_cards_updated ON recap_cards(updated_at);",
        "CREATE INDEX IF NOT EXISTS idx_recap_cards_viewed ON recap_cards(viewed_at);",
    };
    return statements;
}

const std::vector<std::string>& aiMemoryTableStatements() {
    static const std::vector<std::string> statements = {
        R"(CREATE TABLE IF NOT EXISTS ai_memory_entries (
  sync_id TEXT NOT NULL PRIMARY KEY,
  target TEXT NOT NULL,
  content TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted INTEGER NOT NULL DEFAULT 0,
  version INTEGER NOT NULL DEFAULT 1,
  last_writer_device_id TEXT
);)",
        "CREATE INDEX IF NOT EXISTS idx_ai_memory_entries_updated ON "
        "ai_memory_entries(updated_at);",
        "CREATE INDEX IF NOT EXISTS idx_ai_memory_entries_target ON "
        "ai_memory_entries(target, deleted, created_at);",
        R"(CREATE TABLE IF NOT EXISTS ai_skills (
  sync_id TEXT NOT NULL PRIMARY KEY,
  name TEXT NOT NULL,
  content TEXT NOT NULL,
  files_json TEXT NOT NULL DEFAULT '{}',
  is_sensitive INTEGER NOT NULL DEFAULT 0,
  sensitive_changed_at INTEGER,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted INTEGER NOT NULL DEFAULT 0,
  version INTEGER NOT NULL DEFAULT 1,
  last_writer_device_id TEXT
);)",
        "CREATE UNIQUE INDEX IF NOT EXISTS idx_ai_skills_name ON ai_skills(name);",
        "CREATE INDEX IF NOT EXISTS idx_ai_skills_updated ON ai_skills(updated_at);",
    };
    return statements;
}

const std::vector<std::string>& aiTurnTableStatements() {
    static const std::vector<std::string> statements = {
        R"(CREATE TABLE IF NOT EXISTS ai_turn_checkpoints (
  conversation_id TEXT NOT NULL,
  turn_id TEXT NOT NULL,
  reply_message_id TEXT NOT NULL,
  format_version INTEGER NOT NULL,
  status TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  retry_not_before INTEGER,
  revision INTEGER NOT NULL,
  checkpoint_json TEXT NOT NULL,
  lease_owner_id TEXT,
  lease_expires_at INTEGER,
  harness_base_json TEXT,
  PRIMARY KEY (conversation_id, turn_id)
);)",
        "CREATE INDEX IF NOT EXISTS idx_ai_turn_checkpoints_recovery ON "
        "ai_turn_checkpoints(status, updated_at);",
        R"(CREATE TABLE IF NOT EXISTS ai_turn_journal (
  conversation_id TEXT NOT NULL,
  turn_id TEXT NOT NULL,
  sequence INTEGER NOT NULL,
  event_json TEXT NOT NULL,
  PRIMARY KEY (conversation_id, turn_id, sequence),
  FOREIGN KEY (conversation_id, turn_id)
    REFERENCES ai_turn_checkpoints (conversation_id, turn_id) ON DELETE CASCADE
);)",
        R"(CREATE TABLE IF NOT EXISTS ai_turn_operation_receipts (
  conversation_id TEXT NOT NULL,
  turn_id TEXT NOT NULL,
  operation_id TEXT NOT NULL,
  receipt_json TEXT NOT NULL,
  PRIMARY KEY (conversation_id, turn_id, operation_id),
  FOREIGN KEY (conversation_id, turn_id)
    REFERENCES ai_turn_checkpoints (conversation_id, turn_id) ON DELETE CASCADE
);)",
        // Foreign keys stay off on our connections, so the dependent rows are removed here
        // explicitly, journal and receipts before the checkpoints they hang off.
        R"(CREATE TRIGGER IF NOT EXISTS ai_chat_tombstone_clears_turn_evidence
AFTER UPDATE OF deleted ON ai_chats
WHEN NEW.deleted = 1
BEGIN
  DELETE FROM ai_turn_journal WHERE conversation_id = NEW.conversation_id;
  DELETE FROM ai_turn_operation_receipts WHERE conversation_id = NEW.conversation_id;
  DELETE FROM ai_turn_checkpoints WHERE conversation_id = NEW.conversation_id;
END;)",
        R"(CREATE TRIGGER IF NOT EXISTS ai_chat_delete_clears_turn_evidence
AFTER DELETE ON ai_chats
BEGIN
  DELETE FROM ai_turn_journal WHERE conversation_id = OLD.conversation_id;
  DELETE FROM ai_turn_operation_receipts WHERE conversation_id = OLD.conversation_id;
  DELETE FROM ai_turn_checkpoints WHERE conversation_id = OLD.conversation_id;
END;)",
    };
    return statements;
}

const std::vector<std::string>& companionTableStatements() {
    static const std::vector<std::string> statements = {
        R"(CREATE TABLE IF NOT EXISTS companion_friendship (
  sync_id TEXT NOT NULL PRIMARY KEY,
  bat INTEGER NOT NULL DEFAULT 0,
  cat INTEGER NOT NULL DEFAULT 0,
  wild_cat_skin TEXT,
  wild_cat_skin_at INTEGER,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted INTEGER NOT NULL DEFAULT 0,
  version INTEGER NOT NULL DEFAULT 1,
  last_writer_device_id TEXT
);)",
    };
    return statements;
}

}  // namespace kestrova::db
