# Export of one note to PDF: the print model built from the editor document, its layout on A4
# pages through Pango and the Cairo PDF surface (fonts embedded), and the export flow.
set(MODULE_DEPS document features_thought_editor_media notes)
target_link_libraries(mc_${id} PUBLIC PkgConfig::PANGOCAIRO)
