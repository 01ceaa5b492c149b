# Renders a Markdown document as a page of its own:
#   cmake -DCMARK=cmark-gfm -DINPUT=README.md -DOUTPUT=README.html
#         -DTITLE="tileconv" -P readme-html.cmake
# GitHub's tables and autolinks through cmark-gfm, and on every heading the
# id GitHub gives it, so that the document's links to its own sections work
# in the page too.

execute_process(COMMAND "${CMARK}" -e table -e autolink --to html "${INPUT}"
                OUTPUT_VARIABLE body RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${CMARK} could not render ${INPUT}")
endif()

# GitHub's id of a heading: its text without markup, in lower case, with
# everything but letters, digits, spaces, '-' and '_' dropped and spaces as
# '-'. Characters beyond ASCII are kept, as GitHub keeps letters.
function(heading_id html out)
  string(REGEX REPLACE "<[^>]*>" "" text "${html}")
  string(REPLACE "&amp;" "&" text "${text}")
  string(REPLACE "&lt;" "<" text "${text}")
  string(REPLACE "&gt;" ">" text "${text}")
  string(REPLACE "&quot;" "\"" text "${text}")
  string(TOLOWER "${text}" text)
  string(REGEX REPLACE "[]!\"#$%&'()*+,./:;<=>?@[\\^`{|}~]" "" text "${text}")
  string(REPLACE " " "-" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(page "")
set(rest "${body}")
while(rest MATCHES "<h([1-6])>")
  string(FIND "${rest}" "<h${CMAKE_MATCH_1}>" start)
  set(level ${CMAKE_MATCH_1})
  string(SUBSTRING "${rest}" 0 ${start} before)
  math(EXPR text_start "${start} + 4")
  string(SUBSTRING "${rest}" ${text_start} -1 rest)
  string(FIND "${rest}" "</h${level}>" stop)
  string(SUBSTRING "${rest}" 0 ${stop} heading)
  string(SUBSTRING "${rest}" ${stop} -1 rest)
  heading_id("${heading}" id)
  string(APPEND page "${before}<h${level} id=\"${id}\">${heading}")
endwhile()
string(APPEND page "${rest}")

file(WRITE "${OUTPUT}"
     "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
     "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
     "<title>${TITLE}</title>\n"
     "<style>body { max-width: 60em; margin: 1em auto; padding: 0 1em; font-family: sans-serif; line-height: 1.45; }\n"
     "pre { background: #f4f4f4; padding: 0.6em; overflow-x: auto; } code { font-size: 0.95em; }\n"
     "table { border-collapse: collapse; } th, td { border: 1px solid #ccc; padding: 0.25em 0.5em; vertical-align: top; }\n"
     "img { image-rendering: pixelated; max-width: 100%; }</style>\n"
     "</head>\n<body>\n${page}</body>\n</html>\n")
