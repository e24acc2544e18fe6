# Small helpers shared by every folder's CMakeLists.txt.

# zave_add_test(<name> [QT] SOURCES ... LIBS ... [LABELS ...])
# One GoogleTest program per area; CTest runs every test case on its own, offscreen.
# QT gives the program a main() that creates a QApplication before the tests run.
function(zave_add_test name)
  cmake_parse_arguments(T "QT" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_QT)
    set(main zave_test_main_qt)
  else()
    set(main zave_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} zave_testing ${main} GTest::gtest GTest::gmock)
  # Test helpers that other folders' tests share keep their headers in tests/include.
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/include)
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/include)
  endif()
  # The test's own sources build quickly: light optimisation and line tables only (enough for
  # backtraces and the sanitizers' reports). The libraries under test keep the build's flags.
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${name} PRIVATE -Og -g1)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
      LABELS "${T_LABELS}"
      TIMEOUT 600)
endfunction()

# zave_add_benchmark(<name> SOURCES ... LIBS ...)
# Benchmarks print figures; CTest never runs them, so a plain build leaves them out:
# `cmake --build build --target benchmarks` builds them all.
function(zave_add_benchmark name)
  if(NOT ZAVE_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} EXCLUDE_FROM_ALL ${B_SOURCES})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/include)
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/include)
  endif()
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  if(NOT TARGET benchmarks)
    add_custom_target(benchmarks)
  endif()
  add_dependencies(benchmarks ${name})
endfunction()

# zave_embed_files(<target> <c++ namespace> <base dir> <files...>)
# Compiles files into <target> as byte arrays, with a table of their paths relative to
# <base dir>; used for the first-run defaults and other resources the program carries.
function(zave_embed_files target namespace base)
  set(files ${ARGN})
  string(REPLACE "::" "_" stem "${namespace}")
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_${stem}_embedded.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DNAMESPACE=${namespace} -DBASE=${base}
            "-DFILES=${files}" -P ${CMAKE_SOURCE_DIR}/cmake/EmbedFiles.cmake
    DEPENDS ${files} ${CMAKE_SOURCE_DIR}/cmake/EmbedFiles.cmake
    COMMENT "Embedding ${namespace} files"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
  # The generated file declares its own copy of the table's row type, like the source that reads it.
  set_source_files_properties(${out} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
