# Run by the build (cmake -P) for one QML module of the app: fails when one of its QML
# files imports an app module of a layer above the module's own, as the layers' libraries
# fail to build on an include from above.
#   -DURI=<the module's URI>  -DLAYERS=<URIs bottom to top, joined by |>
#   -DFILES=<its QML files, joined by |>  -DSTAMP=<file written when all is well>
string(REPLACE "|" ";" layers "${LAYERS}")
string(REPLACE "|" ";" files "${FILES}")
list(FIND layers "${URI}" own)
set(faults "")
foreach(file ${files})
    file(STRINGS "${file}" imports REGEX "^import Lumivex[A-Za-z.]*")
    foreach(line ${imports})
        string(REGEX MATCH "^import (Lumivex[A-Za-z.]*)" _ "${line}")
        list(FIND layers "${CMAKE_MATCH_1}" imported)
        if(imported GREATER own)
            string(APPEND faults "\n  ${file}: ${line} (${URI} may import only its own layer and those below)")
        endif()
    endforeach()
endforeach()
if(faults)
    message(FATAL_ERROR "QML import from a higher layer:${faults}")
endif()
file(TOUCH "${STAMP}")
