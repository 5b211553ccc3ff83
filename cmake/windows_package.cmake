# What the Windows ZIP adds: the DLL stripped with its debug information in a file beside it, an import
# library for MSVC's linker, and a README for the Windows user. (An MSVC build makes its own .lib and
# .pdb: only a MinGW build needs the binutils steps.)
install(FILES "${PROJECT_SOURCE_DIR}/README-windows.txt" DESTINATION .)
if(NOT MINGW)
  return()
endif()

find_program(CALCFRAME_OBJCOPY NAMES ${CMAKE_OBJCOPY} x86_64-w64-mingw32-objcopy objcopy REQUIRED)
find_program(CALCFRAME_DLLTOOL NAMES x86_64-w64-mingw32-dlltool dlltool REQUIRED)

# The debug information moves to calcframe.dll.debug; the DLL keeps a link to it for debuggers.
add_custom_command(TARGET calcframe POST_BUILD
  COMMAND ${CALCFRAME_OBJCOPY} --only-keep-debug $<TARGET_FILE_NAME:calcframe> $<TARGET_FILE_NAME:calcframe>.debug
  COMMAND ${CALCFRAME_OBJCOPY} --strip-all $<TARGET_FILE_NAME:calcframe>
  COMMAND ${CALCFRAME_OBJCOPY} --add-gnu-debuglink=$<TARGET_FILE_NAME:calcframe>.debug $<TARGET_FILE_NAME:calcframe>
  WORKING_DIRECTORY $<TARGET_FILE_DIR:calcframe>
  VERBATIM)

set(calcframe_msvc_lib "${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR}/calcframe.lib")
add_custom_command(OUTPUT "${calcframe_msvc_lib}"
  COMMAND ${CALCFRAME_DLLTOOL} --machine i386:x86-64 --input-def "${PROJECT_SOURCE_DIR}/src/plugin/calcframe.def"
          --dllname calcframe.dll --output-lib "${calcframe_msvc_lib}"
  DEPENDS "${PROJECT_SOURCE_DIR}/src/plugin/calcframe.def"
  VERBATIM)
add_custom_target(calcframe_msvc_import_library ALL DEPENDS "${calcframe_msvc_lib}")

install(FILES "$<TARGET_FILE:calcframe>.debug" DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES "${calcframe_msvc_lib}" DESTINATION ${CMAKE_INSTALL_LIBDIR})
