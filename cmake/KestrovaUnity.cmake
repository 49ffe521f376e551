# Unity builds: the files of one library or test program compile in batches, one compiler run per
# batch. Files of one module share most of their headers and the templates those instantiate
# (coroutines, JSON, gtest), which a batch parses, instantiates and emits once instead of once per
# file: the cold build takes a fraction of the time.
#
# A batch is one translation unit, so two files of a batch must not define the same name in an
# anonymous namespace (or as a static function), nor leave a macro or a using-directive behind. A
# file that does is named in KESTROVA_UNITY_SOLO below and compiles on its own instead of being
# renamed. Files are named without their folder so that the list holds when a file moves to
# another module. KESTROVA_UNITY=OFF compiles every file on its own.
option(KESTROVA_UNITY "Compile each library's and test program's files in batches" ON)
# Sixteen files a batch: optimising and emitting the templates that neighbouring files share
# (coroutines, JSON, signals) once for sixteen files instead of eight took an eighth off a cold
# library build; in the test programs that have more than eight files to batch, a tenth to a fifth
# of their batches' compile time (GoogleTest's and the fixtures' templates).
# Plain variables, not cache entries: every build folder and clone batches alike, so they share
# the compiler cache.
set(KESTROVA_UNITY_BATCH_SIZE 16)
set(KESTROVA_TEST_UNITY_BATCH_SIZE 16)

# Files that compile on their own: each defines a helper under the same name as a neighbour in
# its module, meets GCC 12's false -Wmaybe-uninitialized on a moved-from std::optional when it
# is inlined into a larger unit, leaves Xlib's macros (None, Status) behind for the next file, or
# keeps line tables that the test code around it goes without.
set(KESTROVA_UNITY_SOLO
  ai_chats.cpp ai_edit_command.cpp ai_initial_evidence_order.cpp ai_memory_access.cpp ai_note_index_lookups.cpp
  ai_note_library_form.cpp ai_note_tools.cpp ai_reply_engine_notes.cpp
  ai_retrieval_indexer_batch.cpp ai_runner_notices.cpp
  ai_summarize_function.cpp ai_thought_link_test.cpp ai_tool_activity_describer.cpp
  ai_turn_journal.cpp calc_lexer.cpp calc_parser.cpp calc_value.cpp calculator_table_test.cpp
  calendar_time.cpp chat_citation_workspace_test.cpp chat_consent_refusal_test.cpp
  cloud_account_values.cpp cloud_auth_model.cpp code_highlighter_test.cpp
  code_languages.cpp context_card_data.cpp cost_update_test.cpp driver_segments_test.cpp
  driver_test.cpp dropped_notes.cpp edit_property_test.cpp feedback_report.cpp festive_figures.cpp
  finder_workspace_test.cpp focus_painter.cpp format_commands_test.cpp gguf_writer_test.cpp
  guard_review_test.cpp history_test.cpp home_screen_folder_moves.cpp import_recaps.cpp
  import_settings.cpp
  insights_repository_test.cpp interactive_table_scroll.cpp llama_library.cpp llama_model_state.cpp
  markdown_test.cpp media_blocks_test.cpp media_preview.cpp media_transfer.cpp note_link_picker_test.cpp
  migration_steps_late.cpp minicpm5_chat_format.cpp model_views_test.cpp note_list_model.cpp
  note_list_model_test.cpp note_row_paint.cpp nutrition_dataset.cpp overlay_tooltip_test.cpp nutrition_food_card.cpp
  nutrition_food_search.cpp nutrition_tools_test.cpp pdf_model_test.cpp plain_note_editor.cpp
  quick_open_eye_test.cpp file_browser_open_ui_test.cpp performance_overlay_test.cpp
  recap_providers.cpp registry_test.cpp reminder_context_field.cpp reset_password_model.cpp
  reset_password_screen.cpp rivers_repository.cpp row_marks_ui_test.cpp save_repaint_test.cpp
  stack_trace_test.cpp
  screen_commands.cpp
  selection_test.cpp sensitive_providers.cpp star_map_launch_test.cpp sync_state_notifiers.cpp
  sync_watcher.cpp task_metadata_repository.cpp thought_search.cpp turn_planner_test.cpp
  user_settings_provider.cpp week_calendar_painting.cpp
)

function(kestrova_unity_build target)
  if(KESTROVA_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
      UNITY_BUILD_BATCH_SIZE ${KESTROVA_UNITY_BATCH_SIZE})
    _kestrova_unity_options(${target})
  endif()
endfunction()

function(_kestrova_unity_options target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # Inside a batch GCC takes each included file for a header and warns when a named type
    # (a coroutine's frame, a pimpl) holds a type from that file's anonymous namespace. Each
    # file is still compiled once, so nothing can be defined twice.
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  endif()
endfunction()

# Test programs get batches written here instead of CMake's. A CMake batch includes each file by
# its absolute path, and that is what __FILE__ then expands to (every GoogleTest assertion uses
# it): the compiled batch differs between clones, so a fresh clone (CI's) missed the shared
# compiler cache for every test batch. These batches include their files by a path relative to
# the batch, the same in every clone (ccache's base folder makes the batch's own path relative).
# Sets <out> to the batches followed by the files that compile alone (KESTROVA_UNITY_SOLO, C
# files). Call kestrova_unity_batch_options(<target>) on the target made from them.
function(kestrova_unity_batches name out)
  set(_alone)
  set(_batched)
  foreach(f ${ARGN})
    get_filename_component(_abs ${f} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    get_filename_component(_name ${f} NAME)
    if(KESTROVA_UNITY AND _name MATCHES "\\.(cpp|cc|cxx)$" AND NOT _name IN_LIST KESTROVA_UNITY_SOLO)
      list(APPEND _batched ${_abs})
    else()
      list(APPEND _alone ${_abs})
    endif()
  endforeach()
  set(_dir ${CMAKE_CURRENT_BINARY_DIR}/${name}_unity)
  set(_batches)
  set(_content "")
  set(_count 0)
  set(_index 0)
  list(LENGTH _batched _left)
  foreach(f ${_batched})
    file(RELATIVE_PATH _rel ${_dir} ${f})
    string(APPEND _content "#include \"${_rel}\"\n")
    math(EXPR _count "${_count} + 1")
    math(EXPR _left "${_left} - 1")
    if(_count EQUAL KESTROVA_TEST_UNITY_BATCH_SIZE OR _left EQUAL 0)
      # Written only when its text changes, so a new configure rebuilds nothing.
      file(CONFIGURE OUTPUT ${_dir}/batch_${_index}.cxx
        CONTENT "/* Generated by cmake/KestrovaUnity.cmake */\n${_content}" @ONLY)
      list(APPEND _batches ${_dir}/batch_${_index}.cxx)
      set(_content "")
      set(_count 0)
      math(EXPR _index "${_index} + 1")
    endif()
  endforeach()
  set(${out} ${_batches} ${_alone} PARENT_SCOPE)
endfunction()

function(kestrova_unity_batch_options target)
  if(KESTROVA_UNITY)
    _kestrova_unity_options(${target})
  endif()
endfunction()

# Keeps the files of KESTROVA_UNITY_SOLO out of the batches of every target in the given folders.
# Call once, after every target exists.
function(kestrova_apply_unity_solo)
  if(NOT KESTROVA_UNITY)
    return()
  endif()
  foreach(d ${ARGN})
    kestrova_targets_below(${d} _targets)
    foreach(t ${_targets})
      get_target_property(_unity ${t} UNITY_BUILD)
      if(NOT _unity)
        continue()
      endif()
      get_target_property(_srcs ${t} SOURCES)
      get_target_property(_dir ${t} SOURCE_DIR)
      set(_solo)
      foreach(f ${_srcs})
        get_filename_component(_name ${f} NAME)
        if(_name IN_LIST KESTROVA_UNITY_SOLO)
          # Relative names would be taken relative to this (the top) folder, not the target's.
          get_filename_component(_abs ${f} ABSOLUTE BASE_DIR ${_dir})
          list(APPEND _solo ${_abs})
        endif()
      endforeach()
      if(_solo)
        set_source_files_properties(${_solo} DIRECTORY ${_dir} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
endfunction()

# Test code (the programs and everything built with GoogleTest) compiles without optimisation:
# its time goes into parsing and instantiating the test macros, and -O2 added a third to each
# batch's compile time for code that runs once per test. The code under test (the module
# libraries) keeps the build type's optimisation.
set(KESTROVA_TEST_CODE_FLAGS "-O0" CACHE STRING "Optimisation of test code (test programs, GoogleTest helpers)")
# In the everyday build (RelWithDebInfo, line tables) test code carries no debug information: a
# failing assertion names its file and line itself, the code under test keeps its line tables for
# stack traces and the error log, and a test batch's line tables cost a few per cent of its compile
# and half its object's size (every test program links faster). The sanitizer build (Debug) keeps
# them, for its reports, and KESTROVA_DEBUG_INFO=full brings them back everywhere.
function(kestrova_test_code_options target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${KESTROVA_TEST_CODE_FLAGS}>)
  if(KESTROVA_DEBUG_INFO STREQUAL "lines")
    target_compile_options(${target} PRIVATE
      $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CONFIG:RelWithDebInfo>>:-g0>)
  endif()
endfunction()
