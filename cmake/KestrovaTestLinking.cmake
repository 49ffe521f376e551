# Test programs link the core as one shared library instead of each its own static copy.
#
# About 110 programs each linked most of the module archives: 80-290 MB a program, 8.5 GB for the
# build folder and more than the disk for the sanitizer build. Here one shared library,
# `kestrova_test_core` (build/tests/lib), holds the objects every module library already built
# (no file compiles twice), headless and UI alike, with every symbol visible; the programs link it
# and only their own objects. libmindcore, which the engine loads, is not touched: it keeps its
# version script, its link order and its own copy of the code.
#
# Every target under the given folders that links a module library (mc_<id>, mc_<id>_ui,
# mindcore_core) links instead a usage twin of it (kestrova_use_<name>): an interface target with
# the module's include folders, definitions and outside libraries, which brings the shared library
# along. A static library outside those folders that the tests link and that links the modules
# (the home fixture, the stand-in servers) gets a twin archive of its own objects whose module
# links are twins in turn. Compile flags stay exactly as before, so the precompiled headers and
# the compiler cache keep serving the same files.
#
# Two copies of one definition in a process are a fault (a GType registered twice, two instances
# of a singleton): a test's own copy of a module file (compiled in to keep a program small) is
# left out of it by kestrova_gtest, since the shared library has that file already.
option(KESTROVA_TESTS_SHARED_CORE "Link the test programs against one shared library of the core" ON)
set(KESTROVA_TEST_CORE_LIB_DIR ${CMAKE_BINARY_DIR}/tests/lib)

# True when <name> is a module library of the core (not the module usage target).
function(_kestrova_is_module_lib name out)
  set(_yes FALSE)
  if(TARGET ${name} AND (name MATCHES "^mc_" OR name STREQUAL "mindcore_core")
     AND NOT name STREQUAL "mc_core_usage")
    set(_yes TRUE)
  endif()
  set(${out} ${_yes} PARENT_SCOPE)
endfunction()

# True when static library <name> links a module library, directly or through other targets.
function(_kestrova_reaches_modules name out)
  set(_seen)
  set(_todo ${name})
  set(_found FALSE)
  while(_todo AND NOT _found)
    list(POP_FRONT _todo t)
    if(NOT TARGET ${t} OR t IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${t})
    _kestrova_is_module_lib(${t} _mod)
    if(_mod AND NOT t STREQUAL name)
      set(_found TRUE)
      break()
    endif()
    get_target_property(_libs ${t} INTERFACE_LINK_LIBRARIES)
    if(_libs)
      foreach(l ${_libs})
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
        if(TARGET ${l})
          list(APPEND _todo ${l})
        endif()
      endforeach()
    endif()
  endwhile()
  set(${out} ${_found} PARENT_SCOPE)
endfunction()

# Sets <out> to what a consumer links in place of link item <item>.
function(_kestrova_test_link_item item out)
  set(_wrapped FALSE)
  set(_name "${item}")
  if(item MATCHES "^\\$<LINK_ONLY:(.*)>$")
    set(_wrapped TRUE)
    set(_name "${CMAKE_MATCH_1}")
  endif()
  if(NOT TARGET "${_name}")
    set(${out} "${item}" PARENT_SCOPE)
    return()
  endif()
  get_target_property(_alias ${_name} ALIASED_TARGET)
  if(_alias)
    set(_name ${_alias})
  endif()
  _kestrova_is_module_lib(${_name} _mod)
  get_target_property(_type ${_name} TYPE)
  get_target_property(_imported ${_name} IMPORTED)
  if(_mod)
    _kestrova_usage_twin(${_name} _twin)
  elseif(_type STREQUAL "STATIC_LIBRARY" AND NOT _imported)
    get_target_property(_dir ${_name} SOURCE_DIR)
    get_property(_below GLOBAL PROPERTY _KESTROVA_TEST_LINK_FOLDERS)
    set(_inside FALSE)
    foreach(d ${_below})
      if(_dir STREQUAL d OR _dir MATCHES "^${d}/")
        set(_inside TRUE)
      endif()
    endforeach()
    _kestrova_reaches_modules(${_name} _reaches)
    if(_reaches AND NOT _inside)
      _kestrova_archive_twin(${_name} _twin)
    else()
      set(${out} "${item}" PARENT_SCOPE)
      return()
    endif()
  else()
    set(${out} "${item}" PARENT_SCOPE)
    return()
  endif()
  if(_wrapped)
    set(${out} "$<LINK_ONLY:${_twin}>" PARENT_SCOPE)
  else()
    set(${out} ${_twin} PARENT_SCOPE)
  endif()
endfunction()

function(_kestrova_test_link_list in out)
  set(_mapped)
  foreach(item ${in})
    _kestrova_test_link_item("${item}" _m)
    list(APPEND _mapped "${_m}")
  endforeach()
  set(${out} "${_mapped}" PARENT_SCOPE)
endfunction()

# Gives target <to> the usage of target <from> (include folders, definitions, options), not its
# links: each twin maps those itself.
function(_kestrova_copy_usage from to)
  foreach(p INTERFACE_INCLUDE_DIRECTORIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES
            INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_OPTIONS INTERFACE_COMPILE_FEATURES
            INTERFACE_LINK_OPTIONS INTERFACE_LINK_DIRECTORIES)
    get_target_property(_v ${from} ${p})
    if(_v)
      set_property(TARGET ${to} PROPERTY ${p} "${_v}")
    endif()
  endforeach()
endfunction()

# The usage twin of module library <name>: its interface without its code, plus the shared core.
function(_kestrova_usage_twin name out)
  set(_twin kestrova_use_${name})
  set(${out} ${_twin} PARENT_SCOPE)
  if(TARGET ${_twin})
    return()
  endif()
  add_library(${_twin} INTERFACE)
  _kestrova_copy_usage(${name} ${_twin})
  get_target_property(_type ${name} TYPE)
  if(_type STREQUAL "OBJECT_LIBRARY")
    # An object library's own links are its usage (linking one adds its objects, and those are
    # in the shared library).
    get_target_property(_libs ${name} LINK_LIBRARIES)
  else()
    get_target_property(_libs ${name} INTERFACE_LINK_LIBRARIES)
  endif()
  if(NOT _libs)
    set(_libs)
  endif()
  # A static library's private links ($<LINK_ONLY:...>) only served its own code, which the
  # shared library brings with its links.
  list(FILTER _libs EXCLUDE REGEX "^\\$<LINK_ONLY:")
  _kestrova_test_link_list("${_libs}" _mapped)
  # The shared core depends on every module library (its objects), so a consumer still waits for
  # their generated headers (db/gen) before it compiles.
  set_property(TARGET ${_twin} PROPERTY INTERFACE_LINK_LIBRARIES ${_mapped} kestrova_test_core)
endfunction()

# A twin of static library <name> (outside the test folders) whose module links are twins.
function(_kestrova_archive_twin name out)
  set(_twin ${name}_on_test_core)
  set(${out} ${_twin} PARENT_SCOPE)
  if(TARGET ${_twin})
    return()
  endif()
  add_library(${_twin} STATIC $<TARGET_OBJECTS:${name}>)
  set_target_properties(${_twin} PROPERTIES LINKER_LANGUAGE CXX)
  _kestrova_copy_usage(${name} ${_twin})
  get_target_property(_libs ${name} INTERFACE_LINK_LIBRARIES)
  if(NOT _libs)
    set(_libs)
  endif()
  _kestrova_test_link_list("${_libs}" _mapped)
  set_property(TARGET ${_twin} PROPERTY INTERFACE_LINK_LIBRARIES ${_mapped})
endfunction()

# Builds the shared core and moves every target in the given folders (and below) onto it. Call
# once, after every target exists and before the precompiled headers are shared out.
function(kestrova_link_tests_to_shared_core)
  if(NOT KESTROVA_TESTS_SHARED_CORE)
    return()
  endif()
  set(_folders)
  foreach(d ${ARGN})
    get_filename_component(_abs ${d} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
    list(APPEND _folders ${_abs})
  endforeach()
  set_property(GLOBAL PROPERTY _KESTROVA_TEST_LINK_FOLDERS ${_folders})

  # Every module library's objects, and what they link outside the tree.
  kestrova_targets_below(${CMAKE_SOURCE_DIR}/src _src_targets)
  set(_objects)
  set(_outside)
  foreach(t ${_src_targets})
    get_target_property(_type ${t} TYPE)
    if(NOT t MATCHES "^mc_" OR NOT _type MATCHES "^(STATIC|OBJECT)_LIBRARY$")
      continue()
    endif()
    list(APPEND _objects $<TARGET_OBJECTS:${t}>)
    get_target_property(_libs ${t} LINK_LIBRARIES)
    if(_libs)
      foreach(l ${_libs})
        _kestrova_is_module_lib(${l} _mod)
        if(NOT _mod)
          list(APPEND _outside ${l})
        endif()
      endforeach()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _outside)
  add_library(kestrova_test_core SHARED ${_objects})
  set_target_properties(kestrova_test_core PROPERTIES LINKER_LANGUAGE CXX
    LIBRARY_OUTPUT_DIRECTORY ${KESTROVA_TEST_CORE_LIB_DIR}
    BUILD_RPATH "${KESTROVA_BUNDLE_LIB_DIR}")
  target_link_libraries(kestrova_test_core PRIVATE ${_outside})

  foreach(d ${_folders})
    kestrova_targets_below(${d} _t)
    foreach(t ${_t})
      get_target_property(_type ${t} TYPE)
      if(NOT _type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|INTERFACE_LIBRARY)$")
        continue()
      endif()
      foreach(p LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
        if(_type STREQUAL "INTERFACE_LIBRARY" AND p STREQUAL "LINK_LIBRARIES")
          continue()
        endif()
        get_target_property(_libs ${t} ${p})
        if(_libs)
          _kestrova_test_link_list("${_libs}" _mapped)
          set_property(TARGET ${t} PROPERTY ${p} "${_mapped}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()
