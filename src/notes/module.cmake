# The notes data layer: repositories over the notes, folders, media, task and activity tables, the
# holders that screens watch, the merge of note versions, links, derived facts, the sensitive
# scope and the welcome notes. It sits below every screen and the editor, so it may name only the
# layers under it (core, db, design, document, services, utils); scripts/module-graph checks that.
set(MODULE_DEPS db design document)
