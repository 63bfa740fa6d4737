# Each test_*.cpp of the calling folder becomes one test program linked with Orvane's libraries,
# the shared test main and the test peers; its tests are registered with CTest. The folder's
# support_*.cpp helpers are compiled once, into a library of the folder that every program links.
# A library or peer the tests need but the tree does not build fails the configure.
set(orvane_test_peers peers_simbms peers_simpack peers_simdevice peers_simparams peers_simboot peers_simhistory)

function(add_orvane_tests)
  file(RELATIVE_PATH folder_path ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  require_targets("the tests of ${folder_path}" ${ARGN} Comm test_main peers_pty ${orvane_test_peers})
  file(GLOB test_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  if(NOT test_files)
    message(FATAL_ERROR "${folder_path}: a test folder without test_*.cpp files")
  endif()
  file(GLOB helper_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support_*.cpp)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(helpers)
  if(helper_files)
    set(helpers ${folder}_test_support)
    add_library(${helpers} STATIC ${helper_files})
    target_include_directories(${helpers} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${helpers} PUBLIC test_main peers_pty ${orvane_test_peers} ${ARGN})
    project_warnings(${helpers})
  endif()
  foreach(f ${test_files})
    get_filename_component(stem ${f} NAME_WE)
    set(t ${folder}_${stem})
    add_executable(${t} ${f})
    target_include_directories(${t} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    # Reference files of a test live beside it.
    target_compile_definitions(${t} PRIVATE TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries(${t} PRIVATE ${helpers} test_main peers_pty ${orvane_test_peers} ${ARGN})
    add_dependencies(${t} Comm)
    project_warnings(${t})
    gtest_discover_tests(${t} DISCOVERY_MODE PRE_TEST NO_PRETTY_TYPES NO_PRETTY_VALUES
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
  endforeach()
endfunction()
