# The window, the engine, the dialogs and the program itself under the
# sanitizers too: every integration test once more, against a sanitized
# library and a sanitized program. The toolkit's own leaks are suppressed by
# sanitizer/lsan.supp, ours are not; sanitizer/ubsan.supp says which check
# cannot see into the engine's library.
orvantis_gui_library(orvantis_gui_asan orvantis_core_asan)
orvantis_sanitize(orvantis_gui_asan)
orvantis_command_gui_library(orvantis_command_gui_asan orvantis_gui_asan orvantis_command_asan)
orvantis_sanitize(orvantis_command_gui_asan)
orvantis_program(orvantis_asan orvantis_command_gui_asan)
target_sources(orvantis_asan PRIVATE sanitizer/asan_options.cpp)
orvantis_sanitize(orvantis_asan)
orvantis_integration_tests(orvantis_integration_tests_asan orvantis_gui_asan orvantis_command_asan
  orvantis_asan)
target_sources(orvantis_integration_tests_asan PRIVATE sanitizer/asan_options.cpp)
orvantis_sanitize(orvantis_integration_tests_asan)
orvantis_add_integration_groups(orvantis_integration_tests_asan PREFIX "asan." TIMEOUT 900
  LABELS integration sanitizer
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/sanitizer/lsan.supp:print_suppressions=0"
              "UBSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/sanitizer/ubsan.supp:print_stacktrace=1")
