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
  target_compile_definitions(${exe} PRIVATE GLM_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    GLM_TEST_PHOTOS_DIR="${GLM_TEST_PHOTOS_DIR}")
  add_dependencies(${exe} glm_test_photos)
  gtest_discover_tests(${exe}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 600 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# Small real photos for the tests, made at build time from the photos of Debian's
# mate-backgrounds package (installed by tools/setup), so none is kept in the repository.
set(GLM_TEST_PHOTOS_DIR ${CMAKE_BINARY_DIR}/test-photos)
set(GLM_MATE_PHOTOS /usr/share/backgrounds/mate)
# ImageMagick from the distribution (a wrapper earlier on PATH must not stand in for it).
find_program(GLM_CONVERT convert PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT GLM_CONVERT)
  find_program(GLM_CONVERT convert REQUIRED)
endif()
add_custom_command(OUTPUT ${GLM_TEST_PHOTOS_DIR}/storm-96x64.ppm
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GLM_TEST_PHOTOS_DIR}
  COMMAND ${GLM_CONVERT} ${GLM_MATE_PHOTOS}/nature/Storm.jpg -resize 96x64! ${GLM_TEST_PHOTOS_DIR}/storm-96x64.ppm
  DEPENDS ${GLM_MATE_PHOTOS}/nature/Storm.jpg
  VERBATIM)
add_custom_target(glm_test_photos DEPENDS ${GLM_TEST_PHOTOS_DIR}/storm-96x64.ppm)
