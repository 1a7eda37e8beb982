# Preset files, the factory bank and the impulse-response analysis.
# Included from this folder's CMakeLists.txt.

# Decay time and first arrival of a rendered impulse response: plain functions that the tests
# and the renderer share.
add_library(k27_ir_analysis STATIC factory_analysis.cpp)
target_include_directories(k27_ir_analysis PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

k27_add_test(factory_analysis_test SOURCES factory_analysis_test.cpp
  LIBS k27_ir_analysis LABELS unit)

k27_add_test(factory_bank_test SOURCES factory_bank_test.cpp
  LIBS k27_plugin_core k27_engine k27_ir_analysis LABELS unit)

k27_add_test(presets_files_test SOURCES presets_files_test.cpp
  LIBS k27_plugin_core k27_host LABELS unit)

k27_add_test(presets_thread_test SOURCES presets_thread_test.cpp
  LIBS k27_plugin_core k27_host Threads::Threads LABELS unit tsan)
