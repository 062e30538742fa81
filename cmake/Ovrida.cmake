# Helpers shared by every folder's CMakeLists.

# ovrida_batch_sources(TARGET): the target's sources compile in batches. A batch includes its sources, so
# g++ takes a fixture class in one source's unnamed namespace for one in a header
# (-Wsubobject-linkage), which a batch makes meaningless.
function(ovrida_batch_sources target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# ovrida_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LAUNCHER program])
# One GoogleTest executable; each TEST becomes its own CTest case, run from the source root so
# tests find tests/fixtures/ by a relative path. A launcher runs each case (and the listing of them):
# `launcher executable args...`; its exit status 77 marks a case skipped.
function(ovrida_test name)
  cmake_parse_arguments(T "" "LAUNCHER" "SOURCES;LIBS" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${name} ${T_SOURCES})
  # A test's own code is compiled without optimisation, which takes half the time; the code it tests
  # keeps the build's. Its sources compile in batches as the libraries' do, sixteen to a batch: most of
  # a batch's time goes to what its sources share (the test framework's and the libraries' headers and
  # the code they instantiate), so that two batches of eight take about a third longer than one of sixteen.
  target_compile_options(${name} PRIVATE -O0)
  if(OVRIDA_UNITY_BUILD)
    ovrida_batch_sources(${name})
    set_target_properties(${name} PROPERTIES UNITY_BUILD_BATCH_SIZE 16)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE OVRIDA_SOURCE_DIR="${PROJECT_SOURCE_DIR}" OVRIDA_BUILD_DIR="${CMAKE_BINARY_DIR}")
  if(T_LAUNCHER)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${T_LAUNCHER})
  endif()
  # Each case is labelled with its executable, so that a run over some executables can pick theirs.
  gtest_discover_tests(${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" SKIP_RETURN_CODE 77 LABELS ${name})
  # The cases tests/slow.cmake names are labelled "slow" as well, so that `ctest -LE slow` leaves them out:
  # ctest reads it after the list of cases discovered above.
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}_slow.cmake @ONLY CONTENT [[
set(ovrida_program @name@)
set(ovrida_cases "${@name@_TESTS}")
include("@PROJECT_SOURCE_DIR@/tests/slow.cmake")
]])
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}_slow.cmake)
endfunction()

# ovrida_bench(NAME SOURCES a.cpp LIBS lib1)
function(ovrida_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# ovrida_library(NAME LIBS dep1 dep2 [EXCLUDE file.cpp...]): one static library from every
# *.cpp of the calling folder (subfolders included) but the excluded ones. A folder with no sources yet
# gets an interface target so dependants link.
function(ovrida_library name)
  cmake_parse_arguments(L "" "" "LIBS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(excluded IN LISTS L_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    # Sources compile in batches of eight: the shared headers are read once per batch, which shortens a
    # whole build. Names in a source's unnamed namespace must therefore differ from those of the other
    # sources of its library, and a using-directive at file scope reaches the sources after it.
    if(OVRIDA_UNITY_BUILD)
      ovrida_batch_sources(${name})
    endif()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${L_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${L_LIBS})
  endif()
endfunction()

# ovrida_test_folder(NAME LIBS ... [LAUNCHER program]): every *.cpp of the calling tests folder in one
# executable.
function(ovrida_test_folder name)
  cmake_parse_arguments(F "" "LAUNCHER" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    ovrida_test(${name} SOURCES ${sources} LIBS ${F_LIBS} LAUNCHER "${F_LAUNCHER}")
  endif()
endfunction()
