# The llama.cpp release is bound at run time: the library's file name and the ggml version of the
# headers we compile against, so a bundle holding another release is refused instead of misread.
file(STRINGS ${KESTROVA_LLAMA_SRC}/ggml/CMakeLists.txt _ggml_version_lines
  REGEX "^set\\(GGML_VERSION_(MAJOR|MINOR|PATCH) [0-9]+\\)")
set(_ggml_version)
foreach(_line ${_ggml_version_lines})
  string(REGEX REPLACE "^set\\(GGML_VERSION_[A-Z]+ ([0-9]+)\\)" "\\1" _part "${_line}")
  list(APPEND _ggml_version ${_part})
endforeach()
list(JOIN _ggml_version "." _ggml_version)
target_compile_definitions(mc_kestro_llama PRIVATE
  KESTROVA_LLAMA_LIBRARY_FILE="${KESTROVA_LLAMA_LIBRARY_FILE}"
  KESTROVA_GGML_VERSION="${_ggml_version}")
