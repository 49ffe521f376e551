# The root state runs chores over the database and the notes data layer, and probes the backend.
set(MODULE_DEPS db notes features_cloud_sync services_backend)
