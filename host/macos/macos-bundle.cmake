# The macOS program as a sandboxed application bundle. Untested: this project is built and tested on
# Linux only. Included from host/CMakeLists.txt when APPLE.
#
# - x86_64 only, macOS 12.0 or later;
# - the application library, libmpv and its media libraries live in Contents/Frameworks and are found
#   through the rpaths below; the host still loads the application library at run time;
# - signed with the hardened runtime and the sandbox entitlements beside this file (outgoing network
#   connections only; the application writes only inside its container).

set(CMAKE_OSX_ARCHITECTURES x86_64 CACHE STRING "" FORCE)
set(CMAKE_OSX_DEPLOYMENT_TARGET 12.0 CACHE STRING "" FORCE)

set_target_properties(tavlo PROPERTIES
  MACOSX_BUNDLE TRUE
  OUTPUT_NAME Tavlo
  MACOSX_BUNDLE_INFO_PLIST ${CMAKE_CURRENT_LIST_DIR}/Info.plist.in
  MACOSX_BUNDLE_GUI_IDENTIFIER tv.tavlo.player
  MACOSX_BUNDLE_BUNDLE_NAME Tavlo
  MACOSX_BUNDLE_BUNDLE_VERSION ${PROJECT_VERSION}
  MACOSX_BUNDLE_SHORT_VERSION_STRING ${PROJECT_VERSION}
  BUILD_RPATH "@executable_path/../Frameworks"
  INSTALL_RPATH "@executable_path/../Frameworks"
  XCODE_ATTRIBUTE_ENABLE_HARDENED_RUNTIME YES
  XCODE_ATTRIBUTE_CODE_SIGN_ENTITLEMENTS ${CMAKE_CURRENT_LIST_DIR}/Tavlo.entitlements)

# The application library and the frameworks among themselves.
set_target_properties(tavlo_app PROPERTIES
  INSTALL_NAME_DIR "@rpath"
  BUILD_RPATH "@loader_path/Frameworks;@loader_path"
  INSTALL_RPATH "@loader_path/Frameworks;@loader_path")

# Copy the application library into the bundle after each build.
add_custom_command(TARGET tavlo POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_BUNDLE_CONTENT_DIR:tavlo>/Frameworks
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:tavlo_app> $<TARGET_BUNDLE_CONTENT_DIR:tavlo>/Frameworks/
  VERBATIM)

# libmpv and its media libraries, each as a framework named after its library, copied from
# TAVLO_MACOS_FRAMEWORKS (a folder of prebuilt frameworks) into Contents/Frameworks.
set(TAVLO_MACOS_FRAMEWORKS "" CACHE PATH "Folder with Mpv.framework and the media frameworks")
set(_tavlo_frameworks Mpv Avcodec Avfilter Avformat Avutil Swresample Swscale Ass Dav1d Freetype Fribidi
    Harfbuzz Mbedcrypto Mbedtls Mbedx509 Png16 Uchardet Xml2)
if(TAVLO_MACOS_FRAMEWORKS)
  foreach(_fw IN LISTS _tavlo_frameworks)
    add_custom_command(TARGET tavlo POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${TAVLO_MACOS_FRAMEWORKS}/${_fw}.framework
              $<TARGET_BUNDLE_CONTENT_DIR:tavlo>/Frameworks/${_fw}.framework
      VERBATIM)
  endforeach()
endif()

# Signing: the frameworks and the library first, then the bundle, with the hardened runtime.
set(TAVLO_MACOS_SIGN_IDENTITY "-" CACHE STRING "codesign identity (- signs ad hoc)")
add_custom_command(TARGET tavlo POST_BUILD
  COMMAND codesign --force --options runtime --timestamp=none --sign ${TAVLO_MACOS_SIGN_IDENTITY}
          --deep $<TARGET_BUNDLE_CONTENT_DIR:tavlo>/Frameworks
  COMMAND codesign --force --options runtime --timestamp=none --sign ${TAVLO_MACOS_SIGN_IDENTITY}
          --entitlements ${CMAKE_CURRENT_LIST_DIR}/Tavlo.entitlements $<TARGET_BUNDLE_DIR:tavlo>
  VERBATIM)
