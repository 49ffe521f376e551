# Generates the C++ of the database tables (db/gen/*.{h,cpp}) from src/db/schema/*.json and adds
# it to `target`. Included from src/CMakeLists.txt so the custom command lives in the directory of
# the target that compiles its outputs. A schema file added or removed reconfigures (the glob is
# CONFIGURE_DEPENDS); a schema or generator edit reruns the generator, which rewrites only the
# files whose text changed.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(kestrova_generate_db_tables target)
  set(schema_dir ${CMAKE_SOURCE_DIR}/src/db/schema)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/generated)
  file(GLOB schemas CONFIGURE_DEPENDS ${schema_dir}/*.json)
  file(GLOB generator CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/dbgen/*.py)
  set(outputs ${out_dir}/db/gen/tables.h ${out_dir}/db/gen/tables.cpp)
  foreach(schema ${schemas})
    get_filename_component(name ${schema} NAME_WE)
    if(NOT name STREQUAL "tables")
      list(APPEND outputs ${out_dir}/db/gen/${name}.h ${out_dir}/db/gen/${name}.cpp)
    endif()
  endforeach()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/dbgen/dbgen.py
            --schema-dir ${schema_dir} --out-dir ${out_dir}
    DEPENDS ${schemas} ${generator}
    COMMENT "Generating database tables"
    VERBATIM)
  add_custom_target(${target}_db_tables DEPENDS ${outputs})
  target_sources(${target} PRIVATE ${outputs})
  add_dependencies(${target} ${target}_db_tables)
endfunction()
