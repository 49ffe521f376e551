# Paths the tests are given (the source and build folders, helper programs, artifact folders) are
# absolute, so they differ between clones. Compiled in as -D definitions they would enter the hash
# of every file of a test program, and a fresh clone (CI's) would miss the shared compiler cache
# for all of them. The definitions whose value holds such a path are moved out of the targets into
# one small generated file per program, which tests/support/test_paths.h reads through
# kestrova::test_paths::testPath(); only that file compiles anew in another clone.

# Moves the path definitions of every target in the given folders (and below). Call once, after
# every target exists.
function(kestrova_move_test_paths)
  foreach(d ${ARGN})
    kestrova_targets_below(${d} _t)
    list(APPEND _all ${_t})
  endforeach()
  foreach(t ${_all})
    get_target_property(_type ${t} TYPE)
    if(NOT _type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(_srcs ${t} SOURCES)
    list(FILTER _srcs INCLUDE REGEX "\\.(cpp|cc|cxx)$")
    if(NOT _srcs)
      continue()  # C programs (the relay's probes) keep their definitions
    endif()
    get_target_property(_defs ${t} COMPILE_DEFINITIONS)
    if(NOT _defs)
      set(_defs)
    endif()
    set(_keep)
    set(_moved)
    foreach(def ${_defs})
      string(FIND "${def}" "=" _eq)
      if(_eq GREATER 0)
        string(SUBSTRING "${def}" 0 ${_eq} _name)
        math(EXPR _from "${_eq} + 1")
        string(SUBSTRING "${def}" ${_from} -1 _value)
        string(FIND "${_value}" "${CMAKE_SOURCE_DIR}" _src)
        string(FIND "${_value}" "${CMAKE_BINARY_DIR}" _bin)
        string(FIND "${_value}" "$<TARGET_FILE" _genex)
        if(_src GREATER -1 OR _bin GREATER -1 OR _genex GREATER -1)
          list(APPEND _moved "${_name}")
          set_property(GLOBAL APPEND PROPERTY KESTROVA_TEST_PATH_${_name} "${_value}")
          set(_value_${_name} "${_value}")
          continue()
        endif()
      endif()
      list(APPEND _keep "${def}")
    endforeach()
    if(NOT _moved AND NOT _type STREQUAL "EXECUTABLE")
      continue()
    endif()
    set_target_properties(${t} PROPERTIES COMPILE_DEFINITIONS "${_keep}")
    if(NOT _type STREQUAL "EXECUTABLE")
      continue()
    endif()
    # A program's table also holds what the libraries it links were given (the UI harness's
    # bundle folder): every program of the suite is given those too.
    if(NOT _moved)
      continue()
    endif()
    set(_rows)
    foreach(name ${_moved})
      string(APPEND _rows "        {\"${name}\", ${_value_${name}}},\n")
    endforeach()
    set(_file ${CMAKE_BINARY_DIR}/test-paths/${t}.cpp)
    file(GENERATE OUTPUT ${_file} CONTENT
"// Generated: the paths this test program is given (see cmake/KestrovaTestPaths.cmake).
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kestrova::test_paths {
const char* testPath(const char* key) {
    struct Row {
        const char* key;
        const char* value;
    };
    static const Row rows[] = {
${_rows}    };
    for (const Row& row : rows) {
        if (std::strcmp(row.key, key) == 0) return row.value;
    }
    std::fprintf(stderr, \"this test program was given no path named %s\\n\", key);
    std::abort();
}
}  // namespace kestrova::test_paths
")
    target_sources(${t} PRIVATE ${_file})
    set_source_files_properties(${_file} TARGET_DIRECTORY ${t} PROPERTIES
      SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON GENERATED ON)
  endforeach()
endfunction()
