# Precompiled headers: the standard library, Qt Widgets and GoogleTest headers that most files
# include, parsed once per build instead of once per file.
#
# GCC takes a precompiled header only when the file is compiled with the same optimisation,
# position independence and predefined macros it was made with (extra macros are allowed
# when the header never looks at them), and CMake adds -Winvalid-pch, so with warnings as
# errors a header image that does not fit fails the build instead of going unused. Each
# image is made by one small host target with the flags of the files that take it:
#
#   tolvan_pch_std              library code without Qt Widgets (Qt Core targets too:
#                               the image holds no Qt header, so QT_CORE_LIB is not looked at)
#   tolvan_pch_qt_widgets       library code that sees Qt Widgets' compile definitions
#   tolvan_test_common          test programs (GoogleTest), made in TolvanOptions.cmake
#   tolvan_test_common_qt_widgets  test programs that see Qt Widgets
#
# The two test images are made only when test programs are compiled one file at a time
# (TOLVAN_UNITY_BUILD off). A batch of eight test files, compiled at -O0, spends more on
# loading the whole image (220 MB with Qt Widgets) than it saves in parsing. Measured with
# the checked build's flags on this 8-processor guest, each compile's command run alone, in
# processor seconds (user + system), the machine loaded by other builds: a batch of Qt
# Widgets tests took 25.7 and 25.1 s with the image, 20.0 and 22.9 s without
# (tolvan_search_windows_tests; 59.6 against 39.6 s for the shell's GUI tests); a batch
# without Qt the same either way (tolvan32_search_tests 18.7 and 16.3 s with, 18.6 and
# 17.6 s without). One file at a time the image gains nothing measurable either
# (engine_hit_list_test.cpp 13.3 and 16.4 s with, 12.8 and 12.5 s without), but a file
# compiled alone may lean on the image for headers it does not include, so the build
# without batches keeps it.
#
# Only third-party headers go in: a change to one of the suite's own headers never rebuilds
# an image. Qt's headers define `slots`, `signals` and `emit` as macros, so code compiled
# with the Qt image must not use those words as names. <QTest> stays out: it looks at macros
# only some test programs define.
#
# tolvan_precompile_headers_everywhere(), called once after every folder has been added and
# the library batches chosen, gives each library and test program of the suite the image that
# fits it, so a new target needs nothing of its own; a library that sees Qt Widgets and is
# compiled in batches takes none (see tolvan_precompile_headers). A target that sets
# DISABLE_PRECOMPILE_HEADERS, or chooses its own precompiled headers, is left alone; other
# programs are few files each and are left alone. The benchmarks, one file each, were
# measured with the checked build's flags: with the image that fits them a file took as much
# processor time as without (row_list_bench.cpp 12.5 and 12.9 s with the Qt Widgets image,
# 13.1 and 13.0 s without; search_speed.cpp 12.4 and 8.1 s with the standard library's,
# 9.6 and 9.6 s without): the user time it saves, its faulted-in pages cost again.

set(TOLVAN_STD_PCH
  <algorithm> <array> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <fstream>
  <functional> <map> <memory> <optional> <set> <span> <string> <string_view> <utility> <vector>)

set(TOLVAN_QT_WIDGETS_PCH
  <QApplication> <QCheckBox> <QComboBox> <QDialog> <QDialogButtonBox> <QGridLayout> <QGroupBox>
  <QHBoxLayout> <QKeyEvent> <QLabel> <QLineEdit> <QListWidget> <QMenu> <QMessageBox>
  <QMouseEvent> <QPainter> <QPointer> <QPushButton> <QString> <QTimer> <QTreeWidget>
  <QVBoxLayout> <QWidget>)

# The hosts compile one empty file; what they are for is their header image.
file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/pch_host.cpp" CONTENT "// Hosts a precompiled header image.\n")

add_library(tolvan_pch_std OBJECT "${PROJECT_BINARY_DIR}/pch_host.cpp")
target_link_libraries(tolvan_pch_std PRIVATE tolvan_build_flags)
target_precompile_headers(tolvan_pch_std PRIVATE ${TOLVAN_STD_PCH})

add_library(tolvan_pch_qt_widgets OBJECT "${PROJECT_BINARY_DIR}/pch_host.cpp")
target_link_libraries(tolvan_pch_qt_widgets PRIVATE Qt6::Widgets tolvan_build_flags)
target_precompile_headers(tolvan_pch_qt_widgets PRIVATE ${TOLVAN_STD_PCH} ${TOLVAN_QT_WIDGETS_PCH})

if(TOLVAN_BUILD_TESTS AND NOT TOLVAN_UNITY_BUILD)
  add_library(tolvan_test_common_qt_widgets OBJECT "${PROJECT_BINARY_DIR}/pch_host.cpp")
  target_link_libraries(tolvan_test_common_qt_widgets PRIVATE GTest::gtest GTest::gmock Qt6::Widgets tolvan_build_flags)
  target_compile_options(tolvan_test_common_qt_widgets PRIVATE -O0 -fPIC)
  set_target_properties(tolvan_test_common_qt_widgets PROPERTIES TOLVAN_TEST_CODE ON)
  target_precompile_headers(tolvan_test_common_qt_widgets PRIVATE
    ${TOLVAN_TEST_PCH} ${TOLVAN_STD_PCH} ${TOLVAN_QT_WIDGETS_PCH})
endif()

# _tolvan_sees_qt_widgets(<target> <out-var>)
# Whether <target> is compiled with Qt Widgets' compile definitions: whether Qt6::Widgets is
# among its own links or, following only what passes compile definitions on, among the
# interface links of those (a private link of a static library passes none on).
function(_tolvan_sees_qt_widgets target out)
  get_target_property(pending ${target} LINK_LIBRARIES)
  if(NOT pending)
    set(pending "")
  endif()
  set(seen "")
  set(${out} FALSE PARENT_SCOPE)
  list(LENGTH pending left)
  while(left GREATER 0)
    list(POP_FRONT pending item)
    list(LENGTH pending left)
    # Generator expressions ($<LINK_ONLY:...> among them) and the folder marks CMake puts
    # around links added from another folder pass no compile definitions on.
    if(item MATCHES "^(\\$<|::@)" OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(item STREQUAL "Qt6::Widgets")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    if(TARGET ${item})
      get_target_property(aliased ${item} ALIASED_TARGET)
      if(aliased)
        set(item ${aliased})
      endif()
      get_target_property(next ${item} INTERFACE_LINK_LIBRARIES)
      if(next)
        list(APPEND pending ${next})
        list(LENGTH pending left)
      endif()
    endif()
  endwhile()
endfunction()

# tolvan_precompile_headers(<target>)
# Gives <target> the header image that fits its flags, or nothing when none fits.
function(tolvan_precompile_headers target)
  get_target_property(type ${target} TYPE)
  get_target_property(imported ${target} IMPORTED)
  get_target_property(disabled ${target} DISABLE_PRECOMPILE_HEADERS)
  get_target_property(own ${target} PRECOMPILE_HEADERS)
  get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
  if(imported OR disabled OR own OR reused)
    return()
  endif()
  get_target_property(test_program ${target} TOLVAN_TEST_PROGRAM)
  if(NOT test_program AND NOT type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$")
    return()
  endif()
  if(test_program AND TOLVAN_UNITY_BUILD)
    return()  # batches compile faster without the test image (see above)
  endif()
  _tolvan_sees_qt_widgets(${target} widgets)
  # A library compiled in batches reads the Qt Widgets headers its files include once per
  # batch, and loading the whole Qt Widgets image into each batch costs more: under the
  # checked build's flags brenzik_shell_gui's two batches took 115 s of processor time with
  # the image and 85 s without. The standard library image still pays a little there
  # (common_formats' two batches: 71 s with, 75 s without), so batched libraries without Qt
  # Widgets keep it.
  get_target_property(batched ${target} UNITY_BUILD)
  if(widgets AND batched AND NOT test_program)
    return()
  endif()
  if(test_program)
    set(host tolvan_test_common)
    if(widgets)
      set(host tolvan_test_common_qt_widgets)
    endif()
  else()
    set(host tolvan_pch_std)
    if(widgets)
      set(host tolvan_pch_qt_widgets)
    endif()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${host})
endfunction()

# tolvan_precompile_headers_everywhere()
# Applies tolvan_precompile_headers to every target the suite's folders declare.
function(tolvan_precompile_headers_everywhere)
  set(folders "${PROJECT_SOURCE_DIR}")
  while(folders)
    list(POP_FRONT folders folder)
    get_property(targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      tolvan_precompile_headers(${target})
    endforeach()
    get_property(below DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${below})
  endwhile()
endfunction()
