# cp437_art_check.cmake - runs the screen converter on small sources made
# here: good markup gives the expected cells, bad sources are refused.
#   cmake -DTOOL=path/to/bbspack_cp437_art -DWORK=dir -P cp437_art_check.cmake
file(MAKE_DIRECTORY ${WORK})

function(expect_refused name content mode)
  file(WRITE ${WORK}/${name}.txt "${content}")
  execute_process(COMMAND ${TOOL} ${mode} ${WORK}/${name}.txt ${WORK}/${name}.bin
    RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(rc EQUAL 0)
    message(FATAL_ERROR "${name}: accepted, should be refused")
  endif()
  message(STATUS "${name}: refused: ${err}")
endfunction()

function(expect_bytes name content mode hex)
  file(WRITE ${WORK}/${name}.txt "${content}")
  execute_process(COMMAND ${TOOL} ${mode} ${WORK}/${name}.txt ${WORK}/${name}.bin RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: refused, should be accepted")
  endif()
  file(READ ${WORK}/${name}.bin got HEX)
  if(NOT got STREQUAL hex)
    message(FATAL_ERROR "${name}: got ${got}, want ${hex}")
  endif()
endfunction()

# 203 full lines and the terminating cell fit (16241 cells), 204 lines do not (16321).
string(REPEAT "x\n" 203 fits)
file(WRITE ${WORK}/fits.txt "${fits}")
execute_process(COMMAND ${TOOL} image ${WORK}/fits.txt ${WORK}/fits.bin RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "203 lines refused")
endif()
file(SIZE ${WORK}/fits.bin size)
if(NOT size EQUAL 32483)
  message(FATAL_ERROR "203 lines gave ${size} bytes")
endif()
string(REPEAT "x\n" 204 toolarge)
expect_refused(too_large "${toolarge}" image)
string(REPEAT "a" 81 wide)
expect_refused(too_wide "${wide}\n" image)
expect_refused(not_cp437 "snow ☃\n" image)
expect_refused(bad_markup "{1G}x\n" image)

# One line: attribute markup, a repeat, a brace, code page 437 glyphs, padding.
set(cells "{1E}A{*2:═}{{{07}▲")
set(want "411ecd1ecd1e7b1e1e07")
string(REPEAT "2007" 75 pad)
expect_bytes(one_line ";; a comment\n${cells}\n" line "${want}${pad}")
expect_refused(two_lines "a\nb\n" line)
# The image ends with a cell of attribute 0 and a 0 byte.
string(REPEAT "204f" 78 pad4f)
expect_bytes(image_end "{4F}ab\n" image "614f624f${pad4f}000000")
