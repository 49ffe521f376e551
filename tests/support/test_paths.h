#pragma once

// The folders and helper programs a test is given. They are looked up at run time from a table
// generated per test program (cmake/KestrovaTestPaths.cmake) rather than compiled in, so the test
// files compile the same in every clone and a fresh clone reuses the shared compiler cache.
namespace kestrova::test_paths {
const char* testPath(const char* key);
}  // namespace kestrova::test_paths

#define KESTROVA_TEST_PATH(name) (::kestrova::test_paths::testPath(#name))
#ifndef KESTROVA_SOURCE_DIR
#define KESTROVA_SOURCE_DIR KESTROVA_TEST_PATH(KESTROVA_SOURCE_DIR)
#endif
#ifndef KESTROVA_BINARY_DIR
#define KESTROVA_BINARY_DIR KESTROVA_TEST_PATH(KESTROVA_BINARY_DIR)
#endif
#ifndef KESTROVA_BUNDLE_DIR
#define KESTROVA_BUNDLE_DIR KESTROVA_TEST_PATH(KESTROVA_BUNDLE_DIR)
#endif
#ifndef KESTROVA_ARTIFACT_DIR
#define KESTROVA_ARTIFACT_DIR KESTROVA_TEST_PATH(KESTROVA_ARTIFACT_DIR)
#endif
#ifndef KESTROVA_GOLDEN_DIR
#define KESTROVA_GOLDEN_DIR KESTROVA_TEST_PATH(KESTROVA_GOLDEN_DIR)
#endif
#ifndef KESTROVA_RUNNER_PATH
#define KESTROVA_RUNNER_PATH KESTROVA_TEST_PATH(KESTROVA_RUNNER_PATH)
#endif
#ifndef AI_HARNESS_GOLDEN_DIR
#define AI_HARNESS_GOLDEN_DIR KESTROVA_TEST_PATH(AI_HARNESS_GOLDEN_DIR)
#endif
#ifndef GGUF_GEN_PATH
#define GGUF_GEN_PATH KESTROVA_TEST_PATH(GGUF_GEN_PATH)
#endif
#ifndef KESTROVA_CRASH_DRIVER
#define KESTROVA_CRASH_DRIVER KESTROVA_TEST_PATH(KESTROVA_CRASH_DRIVER)
#endif
#ifndef KESTROVA_PAGE_CRASH_DRIVER
#define KESTROVA_PAGE_CRASH_DRIVER KESTROVA_TEST_PATH(KESTROVA_PAGE_CRASH_DRIVER)
#endif
#ifndef KESTROVA_APP_STANDIN
#define KESTROVA_APP_STANDIN KESTROVA_TEST_PATH(KESTROVA_APP_STANDIN)
#endif
#ifndef KESTROVA_PRETEND_WM
#define KESTROVA_PRETEND_WM KESTROVA_TEST_PATH(KESTROVA_PRETEND_WM)
#endif
#ifndef RELAY_STUB_PATH
#define RELAY_STUB_PATH KESTROVA_TEST_PATH(RELAY_STUB_PATH)
#endif
