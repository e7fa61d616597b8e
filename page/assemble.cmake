# Joins the page's parts into the one document the program serves: the
# parts listed in page/src/source-files.txt, each taken byte for byte, the style
# parts put inside the document's style element and the script parts inside
# its script element, in the listed order.
#   cmake -DSOURCE=<page/src> -DOUTPUT=<index.html> -P page/assemble.cmake
if(NOT DEFINED SOURCE OR NOT DEFINED OUTPUT)
  message(FATAL_ERROR "usage: cmake -DSOURCE=<page/src> -DOUTPUT=<index.html> -P assemble.cmake")
endif()

file(STRINGS ${SOURCE}/source-files.txt parts REGEX "^[^#]")
set(document "")
set(style "")
set(script "")
foreach(part IN LISTS parts)
  file(READ ${SOURCE}/${part} text)
  if(part MATCHES "\\.html$" AND document STREQUAL "")
    set(document "${text}")
  elseif(part MATCHES "\\.css$")
    string(APPEND style "${text}")
  elseif(part MATCHES "\\.js$")
    string(APPEND script "${text}")
  else()
    message(FATAL_ERROR "page part ${part}: not the one document, a style sheet or a script")
  endif()
endforeach()

# The style goes before the document's only </style>, the script before its
# last </script> (the document holds no other).
string(FIND "${document}" "</style>" style_end)
string(FIND "${document}" "</script>" script_end REVERSE)
if(style_end LESS 0 OR script_end LESS style_end)
  message(FATAL_ERROR "page document: no style element followed by a script element")
endif()
string(SUBSTRING "${document}" 0 ${style_end} head)
math(EXPR middle_length "${script_end} - ${style_end}")
string(SUBSTRING "${document}" ${style_end} ${middle_length} middle)
string(SUBSTRING "${document}" ${script_end} -1 tail)
file(WRITE ${OUTPUT} "${head}${style}${middle}${script}${tail}")
