# The checked suite (scripts/test-sanitize) has every process write its
# sanitizer reports to files of one folder (the sanitizers' log_path). Each
# test adds its own name to the names of the files its processes write there
# (log_suffix, which nothing uses without a log_path), so that a report names
# its test whichever process of the test made it. A file name holds at most
# 255 bytes: a name past 100 characters is shortened to its first 60, "~"
# and 16 hexadecimal digits of the SHA-1 of the test's name, which
# scripts/sanitizer-reports turns back into the test's name. Read by
# CMakeLists.txt for the tests it adds itself, and by ctest after the test
# programs' test lists.
# The part of the report files' names that names the test.
function(lw_sanitizer_report_name test out)
  string(REGEX REPLACE "[^A-Za-z0-9._-]" "_" name "${test}")
  string(LENGTH "${name}" length)
  if(length GREATER 100)
    string(SUBSTRING "${name}" 0 60 head)
    string(SHA1 hash "${test}")
    string(SUBSTRING "${hash}" 0 16 hash)
    set(name "${head}~${hash}")
  endif()
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

function(lw_name_sanitizer_reports test)
  lw_sanitizer_report_name("${test}" name)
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
