# Builds the package and fails unless it holds exactly the integrator's files.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(COMMAND ${CPACK} --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${out}\n${err}")
endif()
file(GLOB archives "${WORK_DIR}/*.zip" "${WORK_DIR}/*.tar.gz")
list(LENGTH archives count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one package in ${WORK_DIR}, found: ${archives}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${archives} OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
string(REGEX MATCHALL "[^\n]+" entries "${listing}")
set(files)
foreach(entry IN LISTS entries)
  if(NOT entry MATCHES "/$")
    string(REGEX MATCH "^[^/]+/(.*)$" top "${entry}")  # below the package's top directory
    list(APPEND files "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(SORT files)
string(TOLOWER "${CONFIG}" config)
set(package_files include/calcframe/calcframe.h lib/cmake/calcframe/calcframeConfig.cmake
    lib/cmake/calcframe/calcframeConfigVersion.cmake lib/cmake/calcframe/calcframeTargets-${config}.cmake
    lib/cmake/calcframe/calcframeTargets.cmake lib/pkgconfig/calcframe.pc share/doc/calcframe/LICENSE
    share/doc/calcframe/README.md share/doc/calcframe/ARCHITECTURE.md share/doc/calcframe/samples.csv
    share/doc/calcframe/glass.csv share/doc/calcframe/lamps.csv share/doc/calcframe/tiles.csv
    share/doc/calcframe/signal_lamps.csv)
foreach(page host integrating python fast-path testing benchmarks spectra web conformance inverse observers uncertainty)
  list(APPEND package_files share/doc/calcframe/docs/${page}.md)
endforeach()
foreach(picture dominant complementary outside-the-frame batch batch-density)
  list(APPEND package_files share/doc/calcframe/docs/diagrams/${picture}.svg)
endforeach()
if(WINDOWS)
  set(expected README-windows.txt bin/calcframe-host.exe bin/calcframe.dll bin/calcframe.dll.debug
               lib/calcframe.lib lib/libcalcframe.dll.a ${package_files})
else()
  set(expected bin/calcframe-host lib/libcalcframe.so lib/libcalcframe.so.1 lib/libcalcframe.so.1.1.0
               ${package_files})
  if(RENDER)  # the --png and --pdf renderer, where the build has librsvg
    list(APPEND expected lib/calcframe-render.so)
  endif()
endif()
list(SORT expected)
if(NOT files STREQUAL expected)
  message(FATAL_ERROR "package holds: ${files}\nexpected: ${expected}")
endif()
message(STATUS "${archives}: ${files}")
