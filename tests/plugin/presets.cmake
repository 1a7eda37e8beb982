# Preset files and the factory bank.
# Included from this folder's CMakeLists.txt.

# Each factory sound's decay and first arrival, measured as k27-render measures them.
k27_add_test(factory_bank_test SOURCES factory_bank_test.cpp
  LIBS k27_plugin_core k27_engine k27_analysis LABELS unit)

k27_add_test(presets_files_test SOURCES presets_files_test.cpp
  LIBS k27_plugin_core k27_plugin_host LABELS unit)

k27_add_test(presets_thread_test SOURCES presets_thread_test.cpp
  LIBS k27_plugin_core k27_plugin_host Threads::Threads LABELS unit tsan)
