# Warnings for our own targets only; third-party headers come in as system includes.
function(tessera_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(TESSERA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# One static library per source folder: tessera_<folder>, built from every source in it.
function(tessera_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_library(tessera_${name} STATIC ${sources})
  target_include_directories(tessera_${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(tessera_${name} PUBLIC ${ARG_DEPENDS})
  tessera_warnings(tessera_${name})
endfunction()

# One test program per subsystem, every source of tests/<name>/ in it, each test known to CTest.
# The tests that X11_TESTS names (a gtest filter) run with a private X server (see tests/support),
# with WINDOW_MANAGER also with openbox managing it, and with SCREEN ("1920x1080") on a screen of
# that size instead of 1280 × 800. WINDOW_MANAGER_TESTS names those of them that alone need openbox.
function(tessera_test name)
  cmake_parse_arguments(ARG "WINDOW_MANAGER" "X11_TESTS;SCREEN;WINDOW_MANAGER_TESTS" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.h")
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE tessera_test_support ${ARG_DEPENDS})
  target_include_directories(test_${name} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
  tessera_warnings(test_${name})
  if(ARG_X11_TESTS)
    set(display xvfb)
    if(ARG_WINDOW_MANAGER)
      set(display xvfb+openbox)
    endif()
    # One variable: the discovered tests' properties cannot carry a list.
    set(screen "")
    if(ARG_SCREEN)
      set(screen "@${ARG_SCREEN}")
    endif()
    set(x11 "${ARG_X11_TESTS}")
    if(ARG_WINDOW_MANAGER_TESTS)
      set(x11 "${ARG_X11_TESTS}-${ARG_WINDOW_MANAGER_TESTS}")
      gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${ARG_WINDOW_MANAGER_TESTS}"
        PROPERTIES ENVIRONMENT "TESSERA_TEST_DISPLAY=xvfb+openbox${screen}")
    endif()
    gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${ARG_X11_TESTS}")
    gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${x11}"
      PROPERTIES ENVIRONMENT "TESSERA_TEST_DISPLAY=${display}${screen}")
  else()
    gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
