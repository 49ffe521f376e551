# The pinned llama.cpp build: shared libraries copied into the bundle and the release's public
# headers. Both are fetched by scripts/install-deps into .cache/llama; nothing of them is committed.
set(KESTROVA_LLAMA_VERSION 3.21.1)
set(KESTROVA_LLAMA_CACHE ${CMAKE_SOURCE_DIR}/.cache/llama)
set(KESTROVA_LLAMA_LIBS ${KESTROVA_LLAMA_CACHE}/libs-${KESTROVA_LLAMA_VERSION})
set(KESTROVA_LLAMA_SRC ${KESTROVA_LLAMA_CACHE}/src-${KESTROVA_LLAMA_VERSION})

if(NOT EXISTS ${KESTROVA_LLAMA_LIBS}/.done OR NOT EXISTS ${KESTROVA_LLAMA_SRC}/include/llama.h)
  message(FATAL_ERROR
    "The llama.cpp ${KESTROVA_LLAMA_VERSION} libraries or headers are missing from "
    "${KESTROVA_LLAMA_CACHE}. Run scripts/install-deps (make run / make test do it for you).")
endif()

file(GLOB _llama_libs ${KESTROVA_LLAMA_LIBS}/*.so*)
file(COPY ${_llama_libs} DESTINATION ${KESTROVA_BUNDLE_LIB_DIR})
# The shipped libraries carry RUNPATH "$ORIGIN:"; the empty entry would make the loader also look
# in the working directory for their dependencies. Keep only $ORIGIN.
find_program(PATCHELF_PROGRAM patchelf REQUIRED)
foreach(lib ${_llama_libs})
  get_filename_component(_name ${lib} NAME)
  execute_process(COMMAND ${PATCHELF_PROGRAM} --set-rpath "$ORIGIN" ${KESTROVA_BUNDLE_LIB_DIR}/${_name}
    RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "patchelf failed on ${_name}")
  endif()
endforeach()

# Headers only: the libraries are bound at run time with dlopen, never linked.
add_library(llama_headers INTERFACE)
target_include_directories(llama_headers SYSTEM INTERFACE
  ${KESTROVA_LLAMA_SRC}/include ${KESTROVA_LLAMA_SRC}/ggml/include)
set(KESTROVA_LLAMA_LIBRARY_FILE libllama.v0.4.0.so)
