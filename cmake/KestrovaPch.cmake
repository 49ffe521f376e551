# Precompiled headers for every C++ target of the tree.
#
# Most files include the standard library, GLib, nlohmann-json and {fmt} (through our headers);
# every widget file gtkmm; every test GoogleTest. Parsing those once per kind of target instead of
# once per file is the largest single saving of a cold build.
#
# GCC uses a .gch only when it was built with the same code-generation flags as the file that
# includes it (-fPIC for libraries, -fPIE for programs) and the same macros the headers look at, so
# there is one small host target per flavour (library or program, with or without gtkmm and
# GoogleTest) and every target that links the core reuses the host of its flavour. A flavour is
# read from what a target links, directly or through other targets. CMake passes -Winvalid-pch, so
# a .gch that does not fit shows as a warning instead of silently parsing the headers again.
option(KESTROVA_PCH "Share precompiled headers between targets (GCC and clang)" ON)

set(KESTROVA_PCH_STD_HEADERS
  <algorithm> <array> <atomic> <chrono> <coroutine> <cstdint> <exception> <filesystem>
  <functional> <map> <memory> <mutex> <optional> <set> <stdexcept> <string> <string_view>
  <unordered_map> <utility> <variant> <vector>)
set(KESTROVA_PCH_CORE_HEADERS <glib.h> <nlohmann/json.hpp> <fmt/format.h>)
set(KESTROVA_PCH_GTK_HEADERS <gtkmm.h>)
set(KESTROVA_PCH_GTEST_HEADERS <gtest/gtest.h> <gmock/gmock.h>)

# Files that compile without the PCH: with it, GCC 12 inlines std::string's copies differently
# and reports false -Warray-bounds / -Wstringop-overflow in them. Named without their folder, as
# KESTROVA_UNITY_SOLO (where a file in a unity batch must be named too, to compile on its own).
set(KESTROVA_PCH_SKIP
  ai_memory_access.cpp ai_thought_link_test.cpp calculator_table_test.cpp feedback_report.cpp
  llama_library.cpp pdf_model_test.cpp
)

# Targets that carry the usage requirements of each part of a flavour.
set(_kestrova_pch_core_usage mc_core_usage)
set(_kestrova_pch_gtk_usage PkgConfig::GTKMM)
set(_kestrova_pch_gtest_usage GTest::gmock)

# Sets <out> to the list of targets that <target> links, directly or through other targets, for
# compiling (a $<LINK_ONLY:...> entry brings no headers and is left out).
function(_kestrova_pch_reach target out)
  set(_seen)
  set(_todo ${target})
  while(_todo)
    list(POP_FRONT _todo t)
    if(NOT TARGET ${t} OR t IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${t})
    get_target_property(_alias ${t} ALIASED_TARGET)
    if(_alias)
      list(APPEND _todo ${_alias})
    endif()
    get_target_property(_type ${t} TYPE)
    set(_libs)
    if(t STREQUAL target AND NOT _type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(_libs ${t} LINK_LIBRARIES)
    else()
      get_target_property(_libs ${t} INTERFACE_LINK_LIBRARIES)
    endif()
    if(NOT _libs)
      continue()
    endif()
    foreach(l ${_libs})
      if(NOT l MATCHES "^\\$<" AND TARGET ${l})
        list(APPEND _todo ${l})
      endif()
    endforeach()
  endwhile()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()

# Creates (once) the host of a flavour and sets <out> to its name.
function(_kestrova_pch_host kind core gtk gtest out)
  set(name kestrova_pch_${kind})
  set(headers ${KESTROVA_PCH_STD_HEADERS})
  set(libs)
  foreach(part core gtk gtest)
    if(${part})
      string(APPEND name _${part})
      string(TOUPPER ${part} _up)
      list(APPEND headers ${KESTROVA_PCH_${_up}_HEADERS})
      list(APPEND libs ${_kestrova_pch_${part}_usage})
    endif()
  endforeach()
  if(NOT TARGET ${name})
    set(_anchor ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
    if(NOT EXISTS ${_anchor})
      file(WRITE ${_anchor} "// anchors a shared precompiled header\n")
    endif()
    add_library(${name} OBJECT ${_anchor})
    target_link_libraries(${name} PRIVATE ${libs})
    if(kind STREQUAL "program")
      # Programs compile with -fPIE; an object library would get -fPIC.
      set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
      target_compile_options(${name} PRIVATE -fPIE)
    endif()
    target_precompile_headers(${name} PRIVATE ${headers})
    if(gtest)
      kestrova_test_code_options(${name})
    endif()
  endif()
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# Sets <out> to every target defined in folder <dir> and below.
function(kestrova_targets_below dir out)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(s ${_subdirs})
    kestrova_targets_below(${s} _more)
    list(APPEND _targets ${_more})
  endforeach()
  set(${out} ${_targets} PARENT_SCOPE)
endfunction()

# Gives every C++ target in the given folders (and below) the precompiled headers of its flavour. Call once, after
# every target exists.
function(kestrova_apply_precompiled_headers)
  if(NOT KESTROVA_PCH OR NOT CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
    return()
  endif()
  set(_all)
  foreach(d ${ARGN})
    kestrova_targets_below(${d} _t)
    list(APPEND _all ${_t})
  endforeach()
  foreach(t ${_all})
    if(t MATCHES "^kestrova_pch_")
      continue()
    endif()
    get_target_property(_type ${t} TYPE)
    if(_type STREQUAL "EXECUTABLE")
      set(kind program)
    elseif(_type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$")
      set(kind library)
    else()
      continue()
    endif()
    get_target_property(_srcs ${t} SOURCES)
    set(_c_srcs ${_srcs})
    list(FILTER _srcs INCLUDE REGEX "\\.(cpp|cc|cxx)$")
    list(FILTER _c_srcs INCLUDE REGEX "\\.c$")
    get_target_property(_own ${t} PRECOMPILE_HEADERS)
    get_target_property(_reuse ${t} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(_pic ${t} POSITION_INDEPENDENT_CODE)
    if(NOT _srcs OR _own OR _reuse OR NOT _pic)
      continue()
    endif()
    _kestrova_pch_reach(${t} _reach)
    set(core OFF)
    set(gtk OFF)
    set(gtest OFF)
    if(mc_core_usage IN_LIST _reach)
      set(core ON)
    endif()
    if(PkgConfig::GTKMM IN_LIST _reach)
      set(gtk ON)
    endif()
    if(GTest::gtest IN_LIST _reach OR GTest::gmock IN_LIST _reach OR GTest::GTest IN_LIST _reach)
      set(gtest ON)
    endif()
    if(NOT core)
      # The few targets outside the core (plug-ins, engine, relay, their tests) bring their own
      # package flags (-pthread from one, not from another) and are too few to pay for a PCH.
      continue()
    endif()
    _kestrova_pch_host(${kind} ${core} ${gtk} ${gtest} _host)
    if(gtest)
      # A header precompiled at one optimisation level is refused by a file compiled at another.
      kestrova_test_code_options(${t})
    endif()
    target_precompile_headers(${t} REUSE_FROM ${_host})
    get_target_property(_dir ${t} SOURCE_DIR)
    set(_skip)
    foreach(f ${_srcs})
      get_filename_component(_name ${f} NAME)
      if(_name IN_LIST KESTROVA_PCH_SKIP)
        get_filename_component(_abs ${f} ABSOLUTE BASE_DIR ${_dir})
        list(APPEND _skip ${_abs})
      endif()
    endforeach()
    if(_skip)
      set_source_files_properties(${_skip} DIRECTORY ${_dir} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
    if(_c_srcs)
      # The headers are C++; a target's C files compile without them.
      list(TRANSFORM _c_srcs PREPEND ${_dir}/ REGEX "^[^/]")
      set_source_files_properties(${_c_srcs} DIRECTORY ${_dir} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()
