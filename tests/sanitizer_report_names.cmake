# The checked suite (scripts/test-sanitize) has every process write its
# sanitizer reports to files of one folder (the sanitizers' log_path). Each
# test adds its own name to the names of the files its processes write there
# (log_suffix, which nothing uses without a log_path), so that a report names
# its test whichever process of the test made it. Read by CMakeLists.txt for
# the tests it adds itself, and by ctest after the test programs' test lists.
function(lw_name_sanitizer_reports test)
  string(REGEX REPLACE "[^A-Za-z0-9._-]" "_" name "${test}")
  set(changes)
  foreach(variable ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS)
    list(APPEND changes "${variable}=string_append::log_suffix=.${name}")
  endforeach()
  set_tests_properties("${test}" PROPERTIES ENVIRONMENT_MODIFICATION "${changes}")
endfunction()

# The test programs' tests, listed by gtest_discover_tests in <target>_TESTS.
get_cmake_property(lw_variables VARIABLES)
foreach(lw_variable ${lw_variables})
  if(lw_variable MATCHES "^test_[A-Za-z0-9_]+_TESTS$")
    foreach(lw_test IN LISTS ${lw_variable})
      lw_name_sanitizer_reports("${lw_test}")
    endforeach()
  endif()
endforeach()
