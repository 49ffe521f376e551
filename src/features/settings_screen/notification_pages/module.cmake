# The Notifications and Specific recall settings pages: their texts, lead-time choices and time
# format (logic/), and the pages over the notification and recall controllers (ui/).
set(MODULE_DEPS design features_settings_screen features_notifications features_recall)
