# tavlo_module(NAME <name> [DEPS <targets...>])
# A static library of every .cpp/.h in the calling folder (not recursive).
function(tavlo_module)
  cmake_parse_arguments(M "" "NAME" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${M_NAME} STATIC ${_src})
  target_include_directories(${M_NAME} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${M_NAME} PUBLIC Qt6::Core ${M_DEPS})
  set_property(GLOBAL APPEND PROPERTY TAVLO_MODULES ${M_NAME})
endfunction()

# tavlo_test_options(<target>): how test code compiles. The product keeps its optimisation; a test's own
# code gains nothing from it, and without it (and with line tables only for debugging) it compiles in half
# the time and links faster.
function(tavlo_test_options target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O0 -g1>)
endfunction()

# tavlo_program_options(<target>): each test and benchmark program carries the debugging sections of the
# whole UI library; compressed, a build tree takes half the disk.
function(tavlo_program_options target)
  target_link_options(${target} PRIVATE -Wl,--compress-debug-sections=zlib)
endfunction()

# tavlo_test(NAME <name> SOURCES <files...> [DEPS <targets...>] [ENV <VAR=value...>] [LABELS <...>] [TIMEOUT <s>])
# One QtTest executable run by CTest, offscreen, with its own HOME and XDG folders.
function(tavlo_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;DEPS;ENV;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test tavlo_test_support ${T_DEPS})
  tavlo_test_options(${T_NAME})
  tavlo_program_options(${T_NAME})
  if("tavlo_ui" IN_LIST T_DEPS OR "tavlo_fake_player" IN_LIST T_DEPS)
    target_precompile_headers(${T_NAME} REUSE_FROM tavlo_ui_test_pch)
    # Its moc file is nearly always empty (the test includes its own moc): reading the header costs more.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_autogen/mocs_compilation.cpp
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # The time-out only catches a hung test; the sanitizers make the same work several times slower.
  if(CMAKE_BUILD_TYPE STREQUAL "Asan")
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 3")
  elseif(CMAKE_BUILD_TYPE STREQUAL "Tsan")
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 5")
  endif()
  set(_home ${CMAKE_BINARY_DIR}/testhome/${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${_home};XDG_CONFIG_HOME=${_home}/config;XDG_DATA_HOME=${_home}/data;XDG_CACHE_HOME=${_home}/cache;XDG_RUNTIME_DIR=${_home}/run;TAVLO_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR};${T_ENV}")
  # Tests with real windows share the one virtual display: run together, one takes the input focus from
  # another, whose focused item then reads as none.
  if("QT_QPA_PLATFORM=xcb" IN_LIST T_ENV)
    set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK display)
  endif()
  file(MAKE_DIRECTORY ${_home}/run)
endfunction()

# tavlo_bench(NAME <name> SOURCES <files...> [DEPS <targets...>]): built, never run by CTest.
function(tavlo_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE tavlo_test_support ${B_DEPS})
  tavlo_program_options(${B_NAME})
  target_include_directories(${B_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/bench/common)
endfunction()

# tavlo_check_layering(): called once every module is defined. Core is the bottom layer: a module below
# src/core that links an app or ui module, or whose sources include one of their headers, stops the
# configure, so the dependency never creeps in unnoticed.
function(tavlo_check_layering)
  get_property(_modules GLOBAL PROPERTY TAVLO_MODULES)
  set(_src ${CMAKE_SOURCE_DIR}/src)
  set(_upper)
  foreach(_m IN LISTS _modules)
    get_target_property(_dir ${_m} SOURCE_DIR)
    if(_dir MATCHES "^${_src}/(app|ui)(/|$)")
      list(APPEND _upper ${_m})
    endif()
  endforeach()
  set(_faults)
  foreach(_m IN LISTS _modules)
    get_target_property(_dir ${_m} SOURCE_DIR)
    if(NOT _dir MATCHES "^${_src}/core(/|$)")
      continue()
    endif()
    get_target_property(_deps ${_m} LINK_LIBRARIES)
    foreach(_d IN LISTS _deps)
      if(_d IN_LIST _upper)
        list(APPEND _faults "${_m} links ${_d}")
      endif()
    endforeach()
    get_target_property(_files ${_m} SOURCES)
    foreach(_f IN LISTS _files)
      if(NOT IS_ABSOLUTE ${_f})
        set(_f ${_dir}/${_f})
      endif()
      file(STRINGS ${_f} _inc REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](app|ui)/")
      if(_inc)
        file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${_f})
        list(GET _inc 0 _first)
        string(STRIP "${_first}" _first)
        list(APPEND _faults "${_rel}: ${_first}")
      endif()
    endforeach()
  endforeach()
  if(_faults)
    list(JOIN _faults "\n  " _text)
    message(FATAL_ERROR "Layering: a core module must not depend on app or ui:\n  ${_text}")
  endif()
endfunction()
