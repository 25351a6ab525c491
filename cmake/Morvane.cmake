# morvane_library(<target> <folder> [EXCLUDE <subfolders...>] PUBLIC <deps...>)
# Collects every .cpp under <folder> (main.cpp excluded: entry points live in executables), but
# those under the EXCLUDE subfolders, which are libraries of their own.
# A folder that does not exist or holds no sources stops the configuration: every library
# stands for code that is there.
function(morvane_library target folder)
  cmake_parse_arguments(ML "" "" "PUBLIC;EXCLUDE" ${ARGN})
  if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${folder})
    message(FATAL_ERROR "morvane_library(${target}): there is no folder ${folder}")
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  foreach(sub ${ML_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${sub}/")
  endforeach()
  if(NOT srcs)
    message(FATAL_ERROR "morvane_library(${target}): the folder ${folder} holds no sources")
  endif()
  file(GLOB_RECURSE hdrs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  foreach(sub ${ML_EXCLUDE})
    list(FILTER hdrs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${sub}/")
  endforeach()
  add_library(${target} STATIC ${srcs} ${hdrs})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ML_PUBLIC})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
endfunction()

# morvane_test_suite(<name> <folder> [MAIN <main target>] LIBS <libs...>)
# One test executable per folder under tests/, every TEST discovered for ctest. MAIN names the
# test entry point (default morvane_test_main_core: a QCoreApplication, no display).
# Files named *SerialTest.cpp go to a second executable <name>_serial whose tests never run
# at the same time as each other (they share a machine-wide resource, such as fixed ports):
# ctest's resource lock within one run, and tests/support/serial/SerialMachineLock.cpp, linked
# into each, against the serial tests of another run on the same machine.
function(morvane_test_suite name folder)
  cmake_parse_arguments(MT "" "MAIN" "LIBS" ${ARGN})
  if(NOT MT_MAIN)
    set(MT_MAIN morvane_test_main_core)
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  set(serial ${srcs})
  list(FILTER serial INCLUDE REGEX "SerialTest\\.cpp$")
  list(FILTER srcs EXCLUDE REGEX "SerialTest\\.cpp$")
  if(srcs)
    morvane_test_executable(${name} "" ${srcs} LIBS ${MT_MAIN} ${MT_LIBS})
  endif()
  if(serial)
    morvane_test_executable(${name}_serial "RESOURCE_LOCK;serial_machine_resources" ${serial}
                            ${CMAKE_SOURCE_DIR}/tests/support/serial/SerialMachineLock.cpp
                            LIBS ${MT_MAIN} ${MT_LIBS})
  endif()
endfunction()

function(morvane_test_executable name extra_props)
  cmake_parse_arguments(MT "" "" "LIBS" ${ARGN})
  add_executable(${name} ${MT_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE morvane_test_support ${MT_LIBS} GTest::gtest GTest::gmock)
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "MORVANE_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data"
               ${extra_props})
endfunction()
