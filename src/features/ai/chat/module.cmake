# The AI chat session: per-conversation settings, failure texts, attachments, token estimates and
# the reply run around the turn engine.
set(MODULE_DEPS features_ai_cloud features_ai_runtime features_ai_harness db
    features_ai_chat_providers utils features_markdown_field features_festive)
