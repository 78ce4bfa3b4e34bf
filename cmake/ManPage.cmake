# cmake -DCORVALEN="[EMULATOR;]PROGRAM" -DOUT=corvalen.1 -P ManPage.cmake
# Writes the manual page corvalen(1) from the program's own help: the
# synopsis and description from `corvalen --help`, then each command that
# help lists with the whole of its `corvalen COMMAND --help`, so the page
# follows whatever commands the program has. A cross build runs the program
# through its emulator.
function(run_help out)
  execute_process(COMMAND ${CORVALEN} ${ARGN} --help OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "corvalen ${ARGN} --help failed (${status})")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Text as roff reads it: backslashes and hyphens escaped, and no line taken
# for a request.
function(roff out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  string(REGEX REPLACE "\n+$" "" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

run_help(top)
execute_process(COMMAND ${CORVALEN} --version OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX MATCH "^[^\n]*" summary "${top}")
string(REGEX REPLACE "^corvalen: " "" summary "${summary}")
# The commands: the lines of the Subcommands section, each a name and its
# summary.
string(REGEX MATCH "\nSubcommands:\n(([ ]+[^\n]*\n)+)" section "${top}")
string(REGEX MATCHALL "\n  [a-z][a-z0-9-]*" names "\n${CMAKE_MATCH_1}")
string(REGEX REPLACE "\n(Subcommands:\n([ ]+[^\n]*\n)+)" "\n" rest "${top}")
# What follows the options and commands (the exit status) is the page's own
# section.
string(REGEX MATCH "\n\n(Exit status:.*)" exit "${rest}")
set(exit "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^Exit status: " "" exit "${exit}")

roff(summary "${summary}")
string(SUBSTRING "${summary}" 0 1 first)
string(SUBSTRING "${summary}" 1 -1 others)
string(TOUPPER "${first}" first)
set(page ".TH CORVALEN 1 \"\" \"${version}\" \"User Commands\"\n.SH NAME\ncorvalen \\- ${summary}\n.SH SYNOPSIS\n")
foreach(name ${names})
  string(STRIP "${name}" name)
  run_help(help ${name})
  string(REGEX MATCH "\nUsage: corvalen ${name}([^\n]*)" usage "${help}")
  string(STRIP "${CMAKE_MATCH_1}" usage)
  roff(usage "${usage}")
  string(APPEND page ".B corvalen ${name}\n${usage}\n.br\n")
endforeach()
string(APPEND page ".B corvalen\n\\-\\-help | \\-\\-version\n.SH DESCRIPTION\n${first}${others}.\nEach command is described below as its own\n.B \\-\\-help\nprints it.\n.SH COMMANDS\n")
foreach(name ${names})
  string(STRIP "${name}" name)
  run_help(help ${name})
  string(REGEX MATCH "^[^\n]*" what "${help}")
  string(REGEX REPLACE "^[^\n]*\nUsage: [^\n]*\n+" "" body "${help}")
  roff(what "${what}")
  roff(body "${body}")
  string(APPEND page ".SS ${name}\n${what}.\n.PP\n.nf\n${body}\n.fi\n")
endforeach()
roff(exit "${exit}")
string(APPEND page ".SH EXIT STATUS\n${exit}\n")
file(WRITE "${OUT}" "${page}")
