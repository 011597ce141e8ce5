# Shared helpers for the tree. Each area lives in its own folder with its own
# CMakeLists.txt; a parent folder adds every child folder that has one, so a new
# area needs no edit outside its own folder.

# CARGAME_ONLY (a list of folders relative to the root, e.g. "engine/core;tests/engine/core")
# limits the build to those folders and their parents: handy while other areas are mid-edit.
set(CARGAME_ONLY "" CACHE STRING "Build only these folders (relative paths); empty builds all")

function(add_child_directories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${child})
      set(wanted TRUE)
      if(CARGAME_ONLY)
        set(wanted FALSE)
        foreach(only IN LISTS CARGAME_ONLY)
          string(FIND "${only}/" "${rel}/" at)
          string(FIND "${rel}/" "${only}/" at2)
          if(at EQUAL 0 OR at2 EQUAL 0)
            set(wanted TRUE)
          endif()
        endforeach()
      endif()
      if(wanted)
        add_subdirectory(${child})
      endif()
    endif()
  endforeach()
endfunction()

set(CARGAME_CONTENT_DIR ${PROJECT_SOURCE_DIR}/content CACHE INTERNAL "")
# What the build generates from content/ (the maps): searched after content/.
set(CARGAME_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated CACHE INTERNAL "")

# cargame_test(NAME SOURCES... LIBS...): one GoogleTest program, each test a CTest case.
find_package(GTest REQUIRED)
include(GoogleTest)
function(cargame_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE CARGAME_CONTENT_DIR="${CARGAME_CONTENT_DIR}")
  # Tests of the areas that run threads (servers, networking, the hosted backend, HTTP, the
  # main-thread dispatcher) carry the label "threads": the thread-sanitizer run takes those.
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(props ENVIRONMENT "CARGAME_CONTENT_DIR=${CARGAME_CONTENT_DIR}")
  if(rel MATCHES "^tests/(services|engine/(net|backend|http))(/|$)" OR name MATCHES "^test_main_thread")
    list(APPEND props LABELS threads)
    set_property(GLOBAL APPEND PROPERTY CARGAME_THREAD_TESTS ${name})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()

# "threaded_tests" builds just the test programs labelled "threads" (the thread-sanitizer build
# needs nothing else); made once every folder has declared its tests.
function(cargame_threaded_tests_target)
  get_property(tests GLOBAL PROPERTY CARGAME_THREAD_TESTS)
  add_custom_target(threaded_tests)
  if(tests)
    add_dependencies(threaded_tests ${tests})
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL cargame_threaded_tests_target)

# cargame_bench(NAME SOURCES... LIBS...): one Google Benchmark program.
find_package(benchmark REQUIRED)
function(cargame_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark_main)
  target_compile_definitions(${name} PRIVATE CARGAME_CONTENT_DIR="${CARGAME_CONTENT_DIR}")
endfunction()

# Components register their type names from static initialisers in their own object files; a
# program that loads scenes by type name links those libraries whole, so every type is there
# even when no code of the program names it.
function(cargame_link_whole target)
  foreach(lib IN LISTS ARGN)
    if(TARGET ${lib})
      target_link_libraries(${target} PRIVATE ${lib})
      target_link_options(${target} PRIVATE "LINKER:--whole-archive,$<TARGET_FILE:${lib}>,--no-whole-archive")
    endif()
  endforeach()
endfunction()
