# Build-time resources of the kit, included from src/ui/CMakeLists.txt after the module is defined:
# the Manrope faces (from the system's fonts-manrope) with their derived tabular faces, the kit's
# shaders and the logo pictures.
find_package(Qt6 6.4 REQUIRED COMPONENTS ShaderTools)

set(_kit ${CMAKE_CURRENT_SOURCE_DIR}/kit)
set(_kit_gen ${CMAKE_CURRENT_BINARY_DIR}/kit_gen)
set(TAVLO_MANROPE_DIR /usr/share/fonts/truetype/manrope CACHE PATH "Folder of the Manrope faces")
find_program(TAVLO_FONT_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT TAVLO_FONT_PYTHON)
  find_program(TAVLO_FONT_PYTHON NAMES python3 REQUIRED)
endif()

# Weights the kit draws with: 400 for stray texts, 500 to 800 for every style built by t().
set(_kit_faces Regular Medium SemiBold Bold ExtraBold)
set(_kit_fonts)
foreach(_face IN LISTS _kit_faces)
  set(_src ${TAVLO_MANROPE_DIR}/Manrope-${_face}.ttf)
  if(NOT EXISTS ${_src})
    message(FATAL_ERROR "Manrope-${_face}.ttf not found in ${TAVLO_MANROPE_DIR} (package fonts-manrope)")
  endif()
  set(_plain ${_kit_gen}/fonts/Manrope-${_face}.ttf)
  set(_tab ${_kit_gen}/fonts/ManropeTabular-${_face}.ttf)
  add_custom_command(OUTPUT ${_plain}
    COMMAND ${CMAKE_COMMAND} -E copy ${_src} ${_plain}
    DEPENDS ${_src} VERBATIM)
  add_custom_command(OUTPUT ${_tab}
    COMMAND ${TAVLO_FONT_PYTHON} ${_kit}/fonts/derive_tabular.py ${_src} ${_tab}
    DEPENDS ${_src} ${_kit}/fonts/derive_tabular.py VERBATIM)
  list(APPEND _kit_fonts ${_plain} ${_tab})
endforeach()
qt_add_resources(tavlo_ui "tavlo_kit_fonts" PREFIX "/tavlo/fonts" BASE ${_kit_gen}/fonts FILES ${_kit_fonts})

qt6_add_shaders(tavlo_ui "tavlo_kit_shaders" PREFIX "/qt/qml/Tavlo" BASE ${CMAKE_CURRENT_SOURCE_DIR} BATCHABLE QUIET
  FILES kit/shaders/shadow.frag kit/shaders/roundmask.frag)

qt_add_resources(tavlo_ui "tavlo_images" PREFIX "/" BASE ${CMAKE_SOURCE_DIR}
  FILES ${CMAKE_SOURCE_DIR}/assets/images/tavlo-icone.svg ${CMAKE_SOURCE_DIR}/assets/images/tavlo-horizontal.svg)
