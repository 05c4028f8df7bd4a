# Compiler flags shared by every target, and the helpers that declare libraries and tests.

add_library(tolvan_build_flags INTERFACE)
target_compile_options(tolvan_build_flags INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual
  -Wno-missing-field-initializers)
if(TOLVAN_WERROR)
  target_compile_options(tolvan_build_flags INTERFACE -Werror)
endif()
if(TOLVAN_SANITIZE)
  target_compile_options(tolvan_build_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(tolvan_build_flags INTERFACE -fsanitize=address,undefined)
endif()

# tolvan_add_gtest(<name> SOURCES <files...> LIBS <targets...>)
# One test executable whose cases CTest discovers one by one. GUI tests run offscreen.
function(tolvan_add_gtest name)
  if(NOT TOLVAN_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/platform/testing/lsan_suppressions.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} tolvan_test_support GTest::gtest GTest::gmock GTest::gtest_main tolvan_build_flags)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
