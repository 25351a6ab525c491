# The SpreadsheetML element classes generated from spreadsheet/xlsx/xrdSchemaXLSX.txt by
# tools/xrdgen.py (Python 3), into the build tree; the output is never committed.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(XRDGEN_OUT ${CMAKE_BINARY_DIR}/generated/spreadsheet/xlsx)
file(MAKE_DIRECTORY ${XRDGEN_OUT})
add_custom_command(
  OUTPUT ${XRDGEN_OUT}/xrdElementsXLSX.h ${XRDGEN_OUT}/xrdElementsXLSX.cpp
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/xrdgen.py
          ${CMAKE_SOURCE_DIR}/spreadsheet/xlsx/xrdSchemaXLSX.txt
          ${XRDGEN_OUT}/xrdElementsXLSX.h ${XRDGEN_OUT}/xrdElementsXLSX.cpp
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/xrdgen.py ${CMAKE_SOURCE_DIR}/spreadsheet/xlsx/xrdSchemaXLSX.txt
  COMMENT "Generating the SpreadsheetML element classes"
  VERBATIM)
target_sources(morvane_spreadsheet PRIVATE ${XRDGEN_OUT}/xrdElementsXLSX.h ${XRDGEN_OUT}/xrdElementsXLSX.cpp)
