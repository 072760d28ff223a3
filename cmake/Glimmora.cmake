# Helpers shared by the folder CMakeLists files.

# Adds every .cpp/.h of the calling folder (recursively) to TARGET, so a new
# file needs no CMake edit.
function(glm_add_folder_sources target)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c
    ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.ui
    ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  if(sources)
    target_sources(${target} PRIVATE ${sources})
  endif()
endfunction()

# One test executable per tests/ folder: test_<folder>. Engine tests run on
# gtest's own main; every other folder gets a main with a QApplication on the
# offscreen platform.
function(glm_add_test_folder name)
  set(dir ${CMAKE_SOURCE_DIR}/tests/${name})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  if(NOT sources)
    return()
  endif()
  set(exe test_${name})
  add_executable(${exe} ${sources})
  target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  if(name STREQUAL "engine")
    target_link_libraries(${exe} PRIVATE glm_engine GTest::gtest GTest::gtest_main GTest::gmock)
  else()
    target_sources(${exe} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/QtTestMain.cpp)
    target_link_libraries(${exe} PRIVATE glimmora_lib Qt6::Test GTest::gtest GTest::gmock)
  endif()
  target_compile_definitions(${exe} PRIVATE GLM_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${exe}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 600 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
