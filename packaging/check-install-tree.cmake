# Installs the build folder BUILD under the fresh folder ROOT and checks the tree the package is made
# of: the application folder with both programs and DateBase/, the desktop entry and the icon.
file(REMOVE_RECURSE "${ROOT}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${ROOT}" RESULT_VARIABLE status
                OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD} failed: ${status}")
endif()
foreach(path opt/quorrin/quorrin opt/quorrin/quorrin-initdb opt/quorrin/DateBase
             usr/share/applications/quorrin.desktop usr/share/icons/hicolor/scalable/apps/quorrin.svg)
  if(NOT EXISTS "${ROOT}/${path}")
    message(FATAL_ERROR "the install tree lacks ${path}")
  endif()
endforeach()
file(STRINGS "${ROOT}/usr/share/applications/quorrin.desktop" exec REGEX "^Exec=")
if(NOT exec STREQUAL "Exec=/opt/quorrin/quorrin")
  message(FATAL_ERROR "the desktop entry starts \"${exec}\", not the installed program")
endif()
