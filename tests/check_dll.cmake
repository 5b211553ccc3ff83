# Fails unless the DLL exports exactly the eight CalcFrame_ entries, undecorated, and imports only
# Windows system DLLs and the C runtime.
execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump -p failed on ${LIBRARY}")
endif()

# Every imported DLL is one of the system's: `extra` names more than the plug-in may import.
function(check_imports extra)
  string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
  foreach(line IN LISTS imports)
    string(REPLACE "DLL Name: " "" dll "${line}")
    string(STRIP "${dll}" dll)
    if(NOT dll MATCHES "^(KERNEL32|USER32|ADVAPI32|${extra}msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+)\\.dll$")
      message(FATAL_ERROR "${LIBRARY}: non-system import: ${dll}")
    endif()
  endforeach()
  message(STATUS "imports: ${imports}")
endfunction()

if(PROGRAM)
  check_imports("VERSION|")  # calcframe-host.exe reads the plug-in's version resource
  return()
endif()

# Export name table: lines "	[   0] CalcFrame_Absolute" after "[Ordinal/Name Pointer] Table".
string(FIND "${dump}" "[Ordinal/Name Pointer] Table" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${LIBRARY} has no export name table")
endif()
string(SUBSTRING "${dump}" ${at} -1 tail)
string(REGEX MATCHALL "\n\t\\[ *[0-9]+\\] [^\n]+" rows "${tail}")
set(exports)
foreach(row IN LISTS rows)
  string(REGEX REPLACE "^\n\t\\[ *[0-9]+\\] " "" name "${row}")
  list(APPEND exports "${name}")
endforeach()
list(SORT exports)
set(expected CalcFrame_Absolute CalcFrame_Difference CalcFrame_Equation CalcFrame_GetCapability
             CalcFrame_GetItem CalcFrame_GetParameterDef CalcFrame_GetStringResult CalcFrame_Invert)
if(NOT exports STREQUAL expected)
  message(FATAL_ERROR "exports: ${exports}\nexpected: ${expected}")
endif()

check_imports("")
# The version resource Windows shows in the file's properties.
file(STRINGS ${LIBRARY} resource ENCODING UTF-16LE REGEX "Dominant wavelength|^[0-9]+\\.[0-9]+\\.[0-9]+$")
if(NOT resource MATCHES "Dominant wavelength and excitation purity" OR NOT resource MATCHES "${VERSION}")
  message(FATAL_ERROR "no version resource with description and version ${VERSION}: ${resource}")
endif()
message(STATUS "version resource: ${resource}")

# Shipped stripped: no debug sections, only the link to calcframe.dll.debug.
execute_process(COMMAND ${OBJDUMP} -h ${LIBRARY} OUTPUT_VARIABLE sections)
string(REGEX MATCHALL "\\.debug_[a-z_]+" debug "${sections}")
if(debug OR NOT sections MATCHES "\\.gnu_debuglink")
  message(FATAL_ERROR "${LIBRARY}: debug sections ${debug}, or no .gnu_debuglink")
endif()
if(NOT EXISTS "${LIBRARY}.debug")
  message(FATAL_ERROR "${LIBRARY}.debug is missing")
endif()

# The import library for MSVC's linker names the eight entries.
execute_process(COMMAND ${NM} ${MSVC_LIB} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
string(REGEX MATCHALL "__imp_CalcFrame_[A-Za-z]+" imp "${symbols}")
list(SORT imp)
list(TRANSFORM expected PREPEND "__imp_" OUTPUT_VARIABLE expected_imp)
if(NOT rc EQUAL 0 OR NOT imp STREQUAL expected_imp)
  message(FATAL_ERROR "${MSVC_LIB}: ${imp}\nexpected: ${expected_imp}")
endif()
file(SIZE ${LIBRARY} dll_size)
file(SIZE ${LIBRARY}.debug debug_size)
message(STATUS "calcframe.dll ${dll_size} bytes, calcframe.dll.debug ${debug_size} bytes")
message(STATUS "exports: ${exports}")
