# Shared build helpers: warnings, sanitizers, and one function per kind of target.

set(VANTORA_WARNINGS -Wall -Wextra)

# The tests' own code is compiled with less optimisation than the libraries it
# drives, which keep the build type's: it mostly calls into them, and at -O2 a
# test program took a third more processor time to compile than at -O1.
# Benchmarks keep the build type's optimisation, as what they measure is
# compiled into them.
set(VANTORA_TEST_OPTIONS $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O1>)

# lld links the many test and benchmark programs several times faster than the
# default linker; it is used wherever it is installed.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" VANTORA_HAVE_LLD)
if(VANTORA_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

if(VANTORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(VANTORA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VANTORA_FUZZ needs clang (configure with CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# The libraries and the fuzz targets are instrumented for the fuzzer's
# coverage (only the fuzz targets link its main); the tests, which only run
# them, are not, which saves a good part of their compile time.
set(VANTORA_COVERAGE_OPTIONS)
if(VANTORA_FUZZ)
  set(VANTORA_COVERAGE_OPTIONS -fsanitize=fuzzer-no-link)
endif()

# vantora_moc_when_needed(<target>)
# Automoc runs only for targets whose sources (or the headers of the same name
# beside them) declare meta-objects. Elsewhere its generated file is an empty
# source that still costs a compile with the precompiled header, once per
# test and benchmark program.
function(vantora_moc_when_needed target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    if(NOT IS_ABSOLUTE ${source})
      set(source ${source_dir}/${source})
    endif()
    get_filename_component(dir ${source} DIRECTORY)
    get_filename_component(stem ${source} NAME_WE)
    foreach(file IN ITEMS ${source} ${dir}/${stem}.h)
      if(EXISTS ${file})
        file(STRINGS ${file} hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|#include \".*moc[^\"]*\"" LIMIT_COUNT 1)
        if(hits)
          return()
        endif()
      endif()
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
endfunction()

# Unity builds: a library's sources are compiled eight to a unit, which saves
# most of the time spent in the headers they share and in loading the
# precompiled header. It is for whole builds (scripts/test.sh turns it on);
# left off, an edit recompiles one source only. A name local to a source (in
# its unnamed namespace, or static) is then seen by the sources after it in
# its unit: such names differ from one source of an area to the next, so that
# none is redefined nor taken for another's overload.
option(VANTORA_UNITY "Compile the libraries' sources in batches" OFF)
# Sources compiled on their own in any case: a class of the library with a
# member of a file-local type is only allowed in the main file of a unit.
set(VANTORA_SEPARATE_SOURCES platform/IniFile.cpp)

# vantora_area_library(<area> [QT <components>...] [DEPS <targets>...] [CREATES <targets>...])
# One library per src folder, named vantora_<area>, from every .cpp in the folder.
# CREATES names the rooms above this one whose windows it makes (the main
# window makes the feature windows): their headers are seen by this library
# only, not by the libraries that use it.
function(vantora_area_library area)
  cmake_parse_arguments(ARG "" "" "QT;DEPS;CREATES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(vantora_${area} STATIC ${sources} ${headers})
  # Each area's headers are reached as "<area>/Name.h" through a folder of its
  # own that holds only a link to the area: a library sees the areas it
  # declares (and what they declare), so an include of any other area fails.
  set(shim ${PROJECT_BINARY_DIR}/include/${area})
  file(MAKE_DIRECTORY ${shim})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${shim}/${area} SYMBOLIC)
  target_include_directories(vantora_${area} PUBLIC ${shim})
  target_compile_options(vantora_${area} PRIVATE ${VANTORA_WARNINGS} ${VANTORA_COVERAGE_OPTIONS})
  set(qt_targets)
  foreach(component IN LISTS ARG_QT)
    list(APPEND qt_targets Qt6::${component})
  endforeach()
  target_link_libraries(vantora_${area} PUBLIC ${qt_targets} ${ARG_DEPS})
  if(ARG_CREATES)
    target_link_libraries(vantora_${area} PRIVATE ${ARG_CREATES})
  endif()
  vantora_moc_when_needed(vantora_${area})
  if(VANTORA_UNITY)
    set_target_properties(vantora_${area} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    foreach(source IN LISTS VANTORA_SEPARATE_SOURCES)
      if(source MATCHES "^${area}/")
        set_source_files_properties(${PROJECT_SOURCE_DIR}/src/${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endif()
  list(LENGTH sources source_count)
  if(source_count GREATER_EQUAL VANTORA_PCH_MIN_SOURCES)
    vantora_precompile(vantora_${area} "${ARG_QT}")
  endif()
endfunction()

# vantora_area_services(<area> HEADERS <names>... DEPS <targets>...)
# The narrow face of an area that the rooms above it may use: a target
# vantora_<area>_services whose include folder holds only the named headers
# ("<area>/Name.h"), and which links the area's library for its code. A room
# that declares it sees those headers and nothing else of the area.
function(vantora_area_services area)
  cmake_parse_arguments(ARG "" "" "HEADERS;DEPS" ${ARGN})
  set(shim ${PROJECT_BINARY_DIR}/include/${area}_services/${area})
  file(REMOVE_RECURSE ${shim})
  file(MAKE_DIRECTORY ${shim})
  foreach(header IN LISTS ARG_HEADERS)
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${shim}/${header} SYMBOLIC)
  endforeach()
  add_library(vantora_${area}_services INTERFACE)
  target_include_directories(vantora_${area}_services INTERFACE ${PROJECT_BINARY_DIR}/include/${area}_services)
  target_link_libraries(vantora_${area}_services INTERFACE ${ARG_DEPS} $<LINK_ONLY:vantora_${area}>)
endfunction()

# Precompiled standard and Qt headers: most of a file's compile time here is
# spent in them. VANTORA_PCH=OFF turns this off.
option(VANTORA_PCH "Precompile the common headers" ON)
# A precompiled header costs about as much as compiling a few sources: it pays
# off only for libraries that compile more of them.
set(VANTORA_PCH_MIN_SOURCES 6)

# vantora_shared_pch(<target> <owner> LINK <targets>... INCLUDE_FROM <targets>... HEADERS <headers>...
#                    [OPTIONS <options>...])
# Lets <target> use the precompiled header of <owner>, a target made on first
# use that only compiles the header, so that one header serves every target of
# a kind instead of one per folder. The owner takes its definitions from the
# LINK targets only (the Qt core and the test or benchmark library, which every
# user links as well: a definition the header was built with must be present,
# with the same value, where it is used) and the include folders of the
# INCLUDE_FROM targets without their definitions. OPTIONS are compile options
# the header is built with, which every user has as well.
function(vantora_shared_pch target owner)
  cmake_parse_arguments(ARG "" "" "LINK;INCLUDE_FROM;HEADERS;OPTIONS" ${ARGN})
  if(NOT VANTORA_PCH)
    return()
  endif()
  if(NOT TARGET ${owner})
    set(source ${PROJECT_BINARY_DIR}/${owner}.cpp)
    if(NOT EXISTS ${source})
      file(WRITE ${source} "// Compiles the shared precompiled header only.\n")
    endif()
    add_library(${owner} OBJECT ${source})
    set_target_properties(${owner} PROPERTIES AUTOMOC OFF)
    target_compile_options(${owner} PRIVATE ${VANTORA_WARNINGS} ${ARG_OPTIONS})
    target_link_libraries(${owner} PRIVATE ${ARG_LINK})
    foreach(other IN LISTS ARG_INCLUDE_FROM)
      target_include_directories(${owner} SYSTEM PRIVATE $<TARGET_PROPERTY:${other},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
    target_precompile_headers(${owner} PRIVATE ${ARG_HEADERS})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${owner})
endfunction()

function(vantora_precompile target components)
  if(NOT VANTORA_PCH)
    return()
  endif()
  set(headers <algorithm> <functional> <memory> <string> <vector> <QByteArray> <QList> <QObject> <QString>
              <QStringList> <QStringView>)
  if("Widgets" IN_LIST components)
    list(APPEND headers <QPainter> <QWidget>)
    vantora_shared_pch(${target} vantora_widgets_pch LINK Qt6::Core INCLUDE_FROM Qt6::Gui Qt6::Widgets HEADERS ${headers}
                       OPTIONS ${VANTORA_COVERAGE_OPTIONS})
  else()
    vantora_shared_pch(${target} vantora_core_pch LINK Qt6::Core HEADERS ${headers} OPTIONS ${VANTORA_COVERAGE_OPTIONS})
  endif()
endfunction()

# The test programs share one precompiled header, those of the areas with
# windows one with the widget basics as well. The mocking library's header, the
# heaviest, is not in it: a test that mocks includes it itself.
function(vantora_test_precompile target area)
  vantora_program_precompile(${target} ${area} test GTest::gtest <gtest/gtest.h> ${VANTORA_TEST_OPTIONS})
endfunction()

# The same for the benchmark programs, with the benchmark library's header.
function(vantora_bench_precompile target area)
  vantora_program_precompile(${target} ${area} bench benchmark::benchmark <benchmark/benchmark.h>)
endfunction()

# vantora_program_precompile(<target> <area> <kind> <library> <header> [<options>...])
function(vantora_program_precompile target area kind library header)
  set(headers ${header} <memory> <string> <vector> <QByteArray> <QString> <QStringList>)
  if(area IN_LIST VANTORA_WIDGET_AREAS)
    vantora_shared_pch(${target} vantora_widget_${kind}_pch LINK Qt6::Core ${library} INCLUDE_FROM Qt6::Gui Qt6::Widgets
                       HEADERS ${headers} <QApplication> <QWidget> OPTIONS ${ARGN})
  else()
    vantora_shared_pch(${target} vantora_${kind}_pch LINK Qt6::Core ${library} HEADERS ${headers} OPTIONS ${ARGN})
  endif()
endfunction()

# vantora_own_home() makes vantora_test_home, the object that gives every test
# and benchmark program a home of its own (tests/common/OwnHome.cpp): what the
# program's parts write for the user then never reaches the user's folders nor
# those of a program running beside it. Link it into each such program.
function(vantora_own_home)
  if(NOT TARGET vantora_test_home)
    add_library(vantora_test_home OBJECT ${PROJECT_SOURCE_DIR}/tests/common/OwnHome.cpp)
    target_compile_options(vantora_test_home PRIVATE ${VANTORA_WARNINGS})
  endif()
endfunction()

# vantora_shell_test_app() makes vantora_shell_test_app, the object that runs
# a test program inside the program's own application object
# (tests/common/ShellTestApp.cpp), compiled once for all the areas whose tests
# drive the main window: link it into each of their programs (DEPS).
function(vantora_shell_test_app)
  if(NOT TARGET vantora_shell_test_app)
    add_library(vantora_shell_test_app OBJECT ${PROJECT_SOURCE_DIR}/tests/common/ShellTestApp.cpp)
    vantora_moc_when_needed(vantora_shell_test_app)
    target_compile_options(vantora_shell_test_app PRIVATE ${VANTORA_WARNINGS} ${VANTORA_TEST_OPTIONS})
    target_include_directories(vantora_shell_test_app PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(vantora_shell_test_app PRIVATE vantora_shell GTest::gtest)
    vantora_test_precompile(vantora_shell_test_app shell)
  endif()
endfunction()

# vantora_area_tests(<area> [EACH_CASE <files>...] [DEPS <targets>...] [ENV <VAR=value>...] [SUPPORT <sources>...])
# Every *_test.cpp in the folder is one CTest entry named <area>_<file>; the
# folder's support/*.cpp and the SUPPORT sources are compiled once and linked
# into each program. Left alone, each file is a program of its own, so that an
# edit rebuilds one. In the batched build (VANTORA_UNITY) the files of an area
# are one program, <area>_tests, compiled eight to a unit: most of a test
# file's compile time is spent on the headers every file includes, and CI
# builds them all. Each entry then runs the program on its file's tests only
# (each file keeps its names in a namespace named after it), and one more
# entry checks that every test of the program belongs to a file's entry. A
# file with a main of its own stays a program of its own.
# The files named by EACH_CASE (their stems, e.g. ftptransfer_test) start
# servers, interpreters, X servers or the program: each of their tests is an
# entry of its own, <area>_<file>.<Suite>.<Test> (a TEST_P test with all its
# instantiations), so that ctest -j spreads them and no entry runs many slow
# tests in series. A program of its own that is split so gets an entry
# <area>_<file>_all_run that checks its entries leave none of its tests out.
# vantora_test_target(<variable> <entry>) names the program a file's entry
# runs, vantora_test_entries(<variable> <entry>) the CTest entries of a file.
function(vantora_area_tests area)
  cmake_parse_arguments(ARG "" "" "EACH_CASE;DEPS;ENV;SUPPORT" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
  list(APPEND support ${ARG_SUPPORT})
  foreach(name IN LISTS ARG_EACH_CASE)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
      message(FATAL_ERROR "EACH_CASE names ${name}, which is not a test file of ${area}")
    endif()
  endforeach()
  set(single ${tests})
  set(batched)
  if(VANTORA_UNITY)
    set(single)
    foreach(test_source IN LISTS tests)
      file(STRINGS ${test_source} own_main REGEX "^int main\\(" LIMIT_COUNT 1)
      if(own_main)
        list(APPEND single ${test_source})
      else()
        list(APPEND batched ${test_source})
      endif()
    endforeach()
    list(LENGTH batched batched_count)
    if(batched_count LESS 2)
      set(single ${tests})
      set(batched)
    endif()
  endif()
  file(RELATIVE_PATH fixtures ${CMAKE_CURRENT_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/fixtures)
  file(RELATIVE_PATH source ${CMAKE_CURRENT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  set(targets)
  if(support)
    add_library(${area}_test_support OBJECT ${support})
    list(APPEND targets ${area}_test_support)
  endif()
  set(environment "QT_QPA_PLATFORM=offscreen;${ARG_ENV}")
  vantora_own_home()
  foreach(test_source IN LISTS single)
    get_filename_component(name ${test_source} NAME_WE)
    add_executable(${area}_${name} ${test_source})
    list(APPEND targets ${area}_${name})
    if(name IN_LIST ARG_EACH_CASE)
      vantora_case_entries(${area} ${name} ${area}_${name} ${test_source} "${environment}" filter)
      add_test(NAME ${area}_${name}_all_run
               COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${area}_${name}> -DFILTER=${filter}
                       -DOUT_DIR=${CMAKE_CURRENT_BINARY_DIR}/${area}_${name}_all_run -P ${PROJECT_SOURCE_DIR}/cmake/CheckTestFilter.cmake)
      set_tests_properties(${area}_${name}_all_run PROPERTIES LABELS ${area})
    else()
      add_test(NAME ${area}_${name} COMMAND ${area}_${name})
      set_tests_properties(${area}_${name} PROPERTIES ENVIRONMENT "${environment}" LABELS ${area} TIMEOUT 600)
      set_property(GLOBAL PROPERTY VANTORA_TEST_ENTRIES_${area}_${name} ${area}_${name})
    endif()
  endforeach()
  if(batched)
    set(program ${area}_tests)
    add_executable(${program} ${batched})
    set_target_properties(${program} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # A fixture in a file's unnamed namespace is no risk here, though its file
    # is included in a unit: that file is never included anywhere else.
    target_compile_options(${program} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    list(APPEND targets ${program})
    set(every_filter)
    foreach(test_source IN LISTS batched)
      get_filename_component(name ${test_source} NAME_WE)
      if(name IN_LIST ARG_EACH_CASE)
        vantora_case_entries(${area} ${name} ${program} ${test_source} "${environment}" filter)
      else()
        vantora_gtest_filter(filter ${test_source})
        add_test(NAME ${area}_${name} COMMAND ${program} --gtest_filter=${filter})
        set_tests_properties(${area}_${name} PROPERTIES ENVIRONMENT "${environment}" LABELS ${area} TIMEOUT 600)
        set_property(GLOBAL PROPERTY VANTORA_TEST_ENTRIES_${area}_${name} ${area}_${name})
      endif()
      set_property(GLOBAL PROPERTY VANTORA_TEST_TARGET_${area}_${name} ${program})
      list(APPEND every_filter ${filter})
    endforeach()
    list(JOIN every_filter ":" every_filter)
    add_test(NAME ${area}_tests_all_run
             COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DFILTER=${every_filter}
                     -DOUT_DIR=${CMAKE_CURRENT_BINARY_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/CheckTestFilter.cmake)
    set_tests_properties(${area}_tests_all_run PROPERTIES LABELS ${area})
  endif()
  foreach(target IN LISTS targets)
    vantora_moc_when_needed(${target})
    target_compile_options(${target} PRIVATE ${VANTORA_WARNINGS} ${VANTORA_TEST_OPTIONS})
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    # Relative to the programs' folder, which is this one (common/TestPaths.h
    # resolves them): a path of the clone would make every object differ
    # from one clone to the next.
    target_compile_definitions(${target} PRIVATE
      VANTORA_FIXTURES_FROM_PROGRAM="${fixtures}" VANTORA_SOURCE_FROM_PROGRAM="${source}")
    target_link_libraries(${target} PRIVATE vantora_${area} ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    if(NOT target STREQUAL ${area}_test_support)
      target_link_libraries(${target} PRIVATE vantora_test_home)
      if(support)
        target_link_libraries(${target} PRIVATE ${area}_test_support)
      endif()
    endif()
    vantora_test_precompile(${target} ${area})
  endforeach()
endfunction()

# vantora_case_entries(<area> <file> <program> <source> <environment> <filter variable>)
# One CTest entry for each test of a file, run by <program>; sets the variable
# to the filter of the file's tests together.
function(vantora_case_entries area name program source environment variable)
  vantora_gtest_cases(cases filters ${source})
  set(entries)
  foreach(case filter IN ZIP_LISTS cases filters)
    set(entry ${area}_${name}.${case})
    add_test(NAME ${entry} COMMAND ${program} --gtest_filter=${filter})
    set_tests_properties(${entry} PROPERTIES ENVIRONMENT "${environment}" LABELS ${area} TIMEOUT 600)
    list(APPEND entries ${entry})
  endforeach()
  set_property(GLOBAL PROPERTY VANTORA_TEST_ENTRIES_${area}_${name} ${entries})
  list(JOIN filters ":" filter)
  set(${variable} ${filter} PARENT_SCOPE)
endfunction()

# vantora_test_program_path(<target> <definition> <program target>)
# Gives a test program the path of a program the build makes, relative to the
# test program's folder (common/TestPaths.h resolves it).
function(vantora_test_program_path target definition program)
  target_compile_definitions(${target} PRIVATE
    ${definition}="$<PATH:RELATIVE_PATH,$<TARGET_FILE:${program}>,$<TARGET_FILE_DIR:${target}>>")
endfunction()

function(vantora_test_target variable entry)
  get_property(program GLOBAL PROPERTY VANTORA_TEST_TARGET_${entry})
  if(NOT program)
    set(program ${entry})
  endif()
  set(${variable} ${program} PARENT_SCOPE)
endfunction()

function(vantora_test_entries variable entry)
  get_property(entries GLOBAL PROPERTY VANTORA_TEST_ENTRIES_${entry})
  set(${variable} ${entries} PARENT_SCOPE)
endfunction()

# vantora_gtest_cases(<names variable> <filters variable> <source>)
# The tests a test file defines, as Suite.Test names and a filter for each:
# its TEST and TEST_F tests by name, its TEST_P tests with every
# instantiation.
function(vantora_gtest_cases names_variable filters_variable source)
  file(READ ${source} text)
  set(space "[ \t\r\n]*")
  string(REGEX MATCHALL "\n[ \t]*TEST(_F|_P)?\\(${space}[A-Za-z0-9_]+${space},${space}[A-Za-z0-9_]+" hits "\n${text}")
  set(names)
  set(filters)
  foreach(hit IN LISTS hits)
    string(REGEX REPLACE "[ \t\r\n]" "" hit "${hit}")
    string(REGEX MATCH "^(TEST|TEST_F|TEST_P)\\(([A-Za-z0-9_]+),([A-Za-z0-9_]+)$" parsed "${hit}")
    list(APPEND names "${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")
    if(CMAKE_MATCH_1 STREQUAL "TEST_P")
      list(APPEND filters "*/${CMAKE_MATCH_2}.${CMAKE_MATCH_3}/*:${CMAKE_MATCH_2}.${CMAKE_MATCH_3}/*")
    else()
      list(APPEND filters "${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")
    endif()
  endforeach()
  if(NOT names)
    message(FATAL_ERROR "${source} defines no test that the batched build can find")
  endif()
  set(${names_variable} ${names} PARENT_SCOPE)
  set(${filters_variable} ${filters} PARENT_SCOPE)
endfunction()

# vantora_gtest_filter(<variable> <source>)
# The tests a test file defines, as one filter for the test program.
function(vantora_gtest_filter variable source)
  vantora_gtest_cases(names filters ${source})
  list(JOIN filters ":" filter)
  set(${variable} ${filter} PARENT_SCOPE)
endfunction()
