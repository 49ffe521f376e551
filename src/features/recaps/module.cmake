# Recaps count through the notes data layer's recorder port and stamp rows as this device.
set(MODULE_DEPS db design notes features_cloud_sync features_settings_screen)
