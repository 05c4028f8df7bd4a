# Compiler flags shared by every target, and the helpers that declare libraries and tests.

add_library(tolvan_build_flags INTERFACE)
target_compile_options(tolvan_build_flags INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual
  -Wno-missing-field-initializers)
if(TOLVAN_WERROR)
  target_compile_options(tolvan_build_flags INTERFACE -Werror)
endif()
# The checked build instruments the suite's code with AddressSanitizer and
# UndefinedBehaviorSanitizer at -O1, the level they are made for: reports keep their lines,
# and the code compiles in two thirds of the time -O2 takes. Test code (targets marked
# TOLVAN_TEST_CODE) is glue around the code it tests and is left uninstrumented, a third off
# its compile time: the sanitizers' runtime still watches every allocation, and the code
# under test still checks each access it makes.
if(TOLVAN_SANITIZE)
  set(suite_code "$<NOT:$<BOOL:$<TARGET_PROPERTY:TOLVAN_TEST_CODE>>>")
  target_compile_options(tolvan_build_flags INTERFACE
    "$<${suite_code}:-O1;-fsanitize=address,undefined;-fno-sanitize-recover=undefined>" -fno-omit-frame-pointer)
  target_link_options(tolvan_build_flags INTERFACE -fsanitize=address,undefined)
  # Tests ask this, not the compiler's own mark, whether the code they run is instrumented.
  target_compile_definitions(tolvan_build_flags INTERFACE TOLVAN_SANITIZED=1)
endif()

# Line tables are all that stack traces and sanitizer reports need; full debug information
# only makes compiling and linking slower.
if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
  target_compile_options(tolvan_build_flags INTERFACE -g1)
endif()

# mold links the test programs in a fraction of the time ld takes.
find_program(TOLVAN_MOLD mold)
if(TOLVAN_MOLD)
  target_link_options(tolvan_build_flags INTERFACE -fuse-ld=mold)
endif()

# tolvan_expose_folder(<target>)
# Makes the headers of the calling folder visible, under their path from the repository
# root ("tolvan/base/show_message.h"), to <target> and to whatever links it, and to nothing
# else: each target gets an include root of its own holding a link to its folder. A folder
# that includes from a folder it does not link (one above it) therefore fails to build.
# A folder's ui/ subfolder is a floor of its own (its Qt Widgets target exposes it): the
# folder's root then links the folder's entries one by one and leaves ui/ out, so the
# folder's logic cannot include its own windows' headers either.
function(tolvan_expose_folder target)
  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  set(root "${PROJECT_BINARY_DIR}/include/${target}")
  set(link "${root}/${rel}")
  get_filename_component(parent "${link}" DIRECTORY)
  if(IS_SYMLINK "${parent}")
    file(REMOVE "${parent}")  # left by a build made before the folder had a ui/ floor
  endif()
  file(MAKE_DIRECTORY "${parent}")
  if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/ui")
    if(IS_SYMLINK "${link}")
      file(REMOVE "${link}")
    endif()
    file(MAKE_DIRECTORY "${link}")
    # CONFIGURE_DEPENDS: a file added to the folder later gets its link at the next build.
    file(GLOB entries CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
         "${CMAKE_CURRENT_SOURCE_DIR}/*")
    list(REMOVE_ITEM entries ui)
    file(GLOB linked LIST_DIRECTORIES true RELATIVE "${link}" "${link}/*")
    foreach(entry IN LISTS linked)
      if(NOT entry IN_LIST entries)
        file(REMOVE "${link}/${entry}")
      endif()
    endforeach()
    foreach(entry IN LISTS entries)
      if(NOT IS_SYMLINK "${link}/${entry}")
        file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}/${entry}" "${link}/${entry}" SYMBOLIC)
      endif()
    endforeach()
  elseif(NOT IS_SYMLINK "${link}")
    file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${link}" SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "${root}")
  else()
    target_include_directories(${target} PUBLIC "${root}")
  endif()
endfunction()

# Headers that nearly every test includes, compiled once per test program.
set(TOLVAN_TEST_PCH <gtest/gtest.h> <gmock/gmock.h> <filesystem> <string> <vector> <map> <memory>)

# What every test program shares, compiled once: LeakSanitizer's suppressions and, when test
# programs are compiled one file at a time, the precompiled test headers
# (TolvanPrecompiledHeaders.cmake has their Qt Widgets form and says why batches take none).
# One header image instead of one per program saves a compile and about 120 MB of disk per
# test program. A precompiled header is only taken with the same position-independence
# setting, and Qt needs -fPIC, so every test is compiled with -fPIC.
if(TOLVAN_BUILD_TESTS)
  add_library(tolvan_test_common OBJECT ${PROJECT_SOURCE_DIR}/platform/testing/lsan_suppressions.cpp)
  target_link_libraries(tolvan_test_common PRIVATE GTest::gtest GTest::gmock tolvan_build_flags)
  target_compile_options(tolvan_test_common PRIVATE -O0 -fPIC)
  set_target_properties(tolvan_test_common PROPERTIES TOLVAN_TEST_CODE ON)
  if(TOLVAN_UNITY_BUILD)
    set_target_properties(tolvan_test_common PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
  else()
    target_precompile_headers(tolvan_test_common PRIVATE ${TOLVAN_TEST_PCH})
  endif()
endif()

# tolvan_add_test_program(<name>)
# Registers a test program with CTest: the whole program is one CTest test, so its cases
# run in one process (a process start under the sanitizers costs more than most cases).
# Run single cases with the program's own --gtest_filter. GUI tests run offscreen.
function(tolvan_add_test_program name)
  set_target_properties(${name} PROPERTIES TOLVAN_TEST_CODE ON)
  # A test program's files are compiled together, TOLVAN_TEST_UNITY_BATCH at a time (0, the
  # default: all of them in one translation unit): every compile parses GoogleTest, Qt and
  # the code under test's headers once for the batch, and each compiler process faults its
  # memory in once for the batch. A file's own helpers (anonymous namespace, static) must not
  # share a name with another file's of the same program; the compile error names the clash.
  # One compile per program costs the least processor time: tolvan_engine_client_tests' 39
  # files took 63-104 s in batches of eight, 49-85 s in batches of sixteen and 27-59 s in one
  # compile (1 GB of memory), tolvan_shell_gui_tests' 20 files 43-76, 31-69 and 22-48 s, each
  # compile's command run alone under the checked build's flags, the sizes in turn, on the
  # loaded 8-processor guest (bench/history/build-and-tests.md).
  if(TOLVAN_UNITY_BUILD)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TOLVAN_TEST_UNITY_BATCH})
    # GCC takes the batch's included files for headers and warns that a test class derived
    # from a fixture in an anonymous namespace could break the one-definition rule across
    # files; each file is included once, in one batch, so the warning cannot apply.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES TIMEOUT 1200 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# tolvan_batch_library_compiles(<folder>...)
# Compiles the files of every library target declared under the given folders (paths from the
# repository root) TOLVAN_UNITY_BATCH at a time, as one translation unit each. A target that
# sets TOLVAN_SEPARATE_COMPILES keeps one compile per file; a single file is kept out of its
# batch with the source property SKIP_UNITY_BUILD_INCLUSION.
# Sixteen files a compile cost less processor time than eight in every library measured (8
# of the 20 with more than eight files: 0.81 of the time together, bench/history/build-and-tests.md);
# the largest batch, of tolvan32_commands, takes about a minute.
# Which precompiled header image a batched library takes is decided in
# TolvanPrecompiledHeaders.cmake: the standard library's, and none for one that sees Qt
# Widgets. The measurements disagree on the Qt Widgets image (a tenth less processor time with
# it for four of Tolvan's libraries, a quarter more for one of Brenzik's:
# bench/history/build-and-tests.md); the cold build as a whole was timed without it.
function(tolvan_batch_library_compiles)
  if(NOT TOLVAN_UNITY_BUILD)
    return()
  endif()
  foreach(folder IN LISTS ARGN)
    _tolvan_library_targets("${PROJECT_SOURCE_DIR}/${folder}" targets)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      get_target_property(separate ${target} TOLVAN_SEPARATE_COMPILES)
      if(type MATCHES "^(STATIC|SHARED|OBJECT)_LIBRARY$" AND NOT separate)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TOLVAN_UNITY_BATCH})
      endif()
    endforeach()
  endforeach()
endfunction()

# tolvan_add_gtest(<name> SOURCES <files...> LIBS <targets...>)
# One test program of GoogleTest cases.
function(tolvan_add_gtest name)
  if(NOT TOLVAN_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} $<TARGET_OBJECTS:tolvan_test_common>)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} tolvan_test_support GTest::gtest GTest::gmock GTest::gtest_main tolvan_build_flags)
  # Its precompiled test headers come from tolvan_precompile_headers_everywhere(), which
  # knows by then whether the program sees Qt Widgets.
  set_target_properties(${name} PROPERTIES TOLVAN_TEST_PROGRAM ON)
  # Test cases are glue around the code they test, which keeps its optimisation; compiled
  # without optimisation they build in about half the time.
  target_compile_options(${name} PRIVATE -O0 -fPIC)
  tolvan_add_test_program(${name})
endfunction()

# tolvan_add_c_header_test(<header>)
# A header that offers a C interface must compile as C: a CTest test compiles it alone with
# the C compiler (C11, warnings as errors), so a C++-only construct cannot slip into it.
function(tolvan_add_c_header_test header)
  if(NOT TOLVAN_BUILD_TESTS)
    return()
  endif()
  set(file "${CMAKE_CURRENT_SOURCE_DIR}/${header}")
  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${file}")
  add_test(NAME "c_header_${rel}"
           COMMAND "${CMAKE_C_COMPILER}" -std=c11 -Wall -Wextra -Wpedantic -Werror -fsyntax-only
                   -I "${PROJECT_SOURCE_DIR}" -x c -include "${file}" /dev/null)
endfunction()

# tolvan_refuse_link_cycles(<folder>)
# Stops the configure step when the library targets declared under <folder> link one another
# in a cycle, naming it. CMake accepts such cycles among static libraries, but each target
# sees only the headers of what it links, so without a cycle among the targets the folders
# cannot include one another in a cycle either: every floor reaches only down.
function(tolvan_refuse_link_cycles folder)
  _tolvan_library_targets("${folder}" targets)
  set_property(GLOBAL PROPERTY _TOLVAN_LINK_WALKED "")
  foreach(target IN LISTS targets)
    _tolvan_link_walk(${target} "" "${targets}")
  endforeach()
endfunction()

function(_tolvan_library_targets folder out)
  get_property(here DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
  set(found "")
  foreach(target IN LISTS here)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC|SHARED|OBJECT|INTERFACE)_LIBRARY$")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subfolders DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    _tolvan_library_targets("${subfolder}" below)
    list(APPEND found ${below})
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

function(_tolvan_link_walk target path targets)
  get_property(walked GLOBAL PROPERTY _TOLVAN_LINK_WALKED)
  if(target IN_LIST walked)
    return()
  endif()
  if(target IN_LIST path)
    list(APPEND path ${target})
    list(FIND path ${target} first)
    list(SUBLIST path ${first} -1 cycle)
    list(JOIN cycle " -> " cycle)
    message(FATAL_ERROR "These targets link one another in a cycle: ${cycle}")
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
  else()
    get_target_property(links ${target} LINK_LIBRARIES)
  endif()
  foreach(link IN LISTS links)
    if(link IN_LIST targets)
      _tolvan_link_walk(${link} "${path};${target}" "${targets}")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY _TOLVAN_LINK_WALKED ${target})
endfunction()
