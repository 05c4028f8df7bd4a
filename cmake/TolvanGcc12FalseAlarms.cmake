# GCC 12's false alarms, silenced in the files that raise them and nowhere else.
#
# With std::string code inlined, GCC 12 warns of copies past the end of a string or onto
# itself inside libstdc++ that the string's own length checks rule out (GCC bugs 105329 and
# 105651, mended in GCC 13): at -O3 wherever a literal is joined to a temporary string
# ("x" + std::to_string(n), operator+(const char*, std::string&&)) or a short literal
# replaces part of a string, and at -O2 where a string built from a literal in its local
# buffer is appended to. The same false alarm shows as -Wstringop-overflow,
# -Wstringop-overread, -Wrestrict or -Warray-bounds, as inlining in the file's batch or alone
# decides, so the four are silenced together.
# Each file below was seen to raise them in the build type given, in the functions its
# comment names; every other file keeps the warnings, so a real out-of-bounds access still
# shows. The checked build (TOLVAN_SANITIZE, -O1) raises none.
#
# A file with options of its own leaves its unity batch and is compiled alone, so the options
# are set only in the build types that need them: the batches of the others stay as they are.
# A file renamed or removed stops the configure step here, so the list cannot outlive it.

# _tolvan_added_folders(<out-var>): the source folders this build has added.
function(_tolvan_added_folders out)
  set(folders "${PROJECT_SOURCE_DIR}")
  set(found "")
  while(folders)
    list(POP_FRONT folders folder)
    list(APPEND found "${folder}")
    get_property(below DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${below})
  endwhile()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# _tolvan_quiet_gcc12(<file> <build types> <warnings>)
# <file> from the repository root; <build types> and <warnings> as ;-lists.
function(_tolvan_quiet_gcc12 file build_types warnings)
  set(path "${PROJECT_SOURCE_DIR}/${file}")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "TolvanGcc12FalseAlarms.cmake names ${file}, which does not exist")
  endif()
  if(NOT CMAKE_BUILD_TYPE IN_LIST build_types)
    return()
  endif()
  # Source properties belong to the folder whose CMakeLists.txt lists the file; a folder
  # left out of this build (bench/ without TOLVAN_BUILD_BENCH) has nothing to compile.
  get_filename_component(folder "${path}" DIRECTORY)
  while(NOT EXISTS "${folder}/CMakeLists.txt")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
  _tolvan_added_folders(added)
  if(NOT folder IN_LIST added)
    return()
  endif()
  list(TRANSFORM warnings PREPEND "-Wno-")
  set_source_files_properties("${path}" DIRECTORY "${folder}" PROPERTIES COMPILE_OPTIONS "${warnings}")
endfunction()

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13 AND NOT TOLVAN_SANITIZE)
  set(false_alarms "stringop-overflow;stringop-overread;restrict;array-bounds")
  # At -O3. Where: "x" + a temporary string, unless said.
  set(at_o3
    bench/formula_ranking_eval.cpp                  # main
    bench/reader_scaling.cpp                        # Jcamp
    bench/yarbel_rings_dump.cpp                     # Join
    brenzik/calculators/formula_results.cpp         # BuildHeadingText
    brenzik/depiction/structure_picture.cpp         # FacingRight
    brenzik/fragments/fragment_list.cpp             # FragmentList::Refresh
    brenzik/fragments/fragment_marks.cpp            # AdjustLabelHydrogens
    brenzik/widgets/number_entry.cpp                # SaveHistory: = "0"
    common/chem/formula_normaliser.cpp              # HandleDots
    common/mass_query.cpp                           # ParseMassQuery
    platform/profile_lock.cpp                       # LockPath
    tolvan/base/printf_format.cpp                   # CFormat, Formatter::Conversion
    tolvan/base/profile_values.cpp                  # FormatProfileIntList
    tolvan/library_search/library_search_driver.cpp # ProgressLine1
    tolvan/library_search/ui/hits_views.cpp         # GetItemTooltip: replace()
    tolvan/names_window/names_document.cpp          # ReplicateItems
    tolvan/printing/ui/qt_print_device.cpp          # NumberedReportFile
    tolvan/shell/tests/instance_probe.cpp           # recording_target.h
    tolvan/spectrum_dialogs/online_service.cpp      # OnlineServiceQueryUrl
    tolvan/spectrum_dialogs/spectrum_edit_rules.cpp # BuildRIField, RiFieldText; replace()
  )
  foreach(file IN LISTS at_o3)
    _tolvan_quiet_gcc12(${file} Release "${false_alarms}")
  endforeach()
  # At -O2: a string built from a literal in its local buffer, appended to.
  set(at_o2
    common/chem/exact_mass.cpp                      # Reader::Group
    tamrix/equivalence_store.cpp                    # Equivalents
  )
  foreach(file IN LISTS at_o2)
    _tolvan_quiet_gcc12(${file} RelWithDebInfo "${false_alarms}")
  endforeach()
endif()
