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

# tavlo_test(NAME <name> SOURCES <files...> [DEPS <targets...>] [ENV <VAR=value...>] [LABELS <...>] [TIMEOUT <s>])
# One QtTest executable run by CTest, offscreen, with its own HOME and XDG folders.
function(tavlo_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;DEPS;ENV;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test tavlo_test_support ${T_DEPS})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(_home ${CMAKE_BINARY_DIR}/testhome/${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${_home};XDG_CONFIG_HOME=${_home}/config;XDG_DATA_HOME=${_home}/data;XDG_CACHE_HOME=${_home}/cache;XDG_RUNTIME_DIR=${_home}/run;TAVLO_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR};${T_ENV}")
  file(MAKE_DIRECTORY ${_home}/run)
endfunction()

# tavlo_bench(NAME <name> SOURCES <files...> [DEPS <targets...>]): built, never run by CTest.
function(tavlo_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE tavlo_test_support ${B_DEPS})
  target_include_directories(${B_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/bench/common)
endfunction()
