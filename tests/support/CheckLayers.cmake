# Fails when a file of a lower folder includes a file of a higher one. SOURCE_DIR is the checkout.
# Order, lowest first: geometry, link, units, sim and platform, then render, then app.
set(rules
    "geometry:link/ units/ sim/ platform/ render/ app/"
    "link:units/ sim/ platform/ render/ app/"
    "units:sim/ platform/ render/ app/"
    "sim:render/ app/"
    "platform:units/ render/ app/"
    "render:app/")
set(broken "")
foreach(rule IN LISTS rules)
    string(REPLACE ":" ";" parts "${rule}")
    list(GET parts 0 folder)
    list(GET parts 1 higher)
    separate_arguments(higher)
    file(GLOB_RECURSE files "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
    foreach(file IN LISTS files)
        file(STRINGS "${file}" includes REGEX "^#include \"")
        foreach(line IN LISTS includes)
            foreach(prefix IN LISTS higher)
                string(FIND "${line}" "\"${prefix}" at)
                if(NOT at EQUAL -1)
                    list(APPEND broken "${file}: ${line}")
                endif()
            endforeach()
        endforeach()
    endforeach()
endforeach()
if(broken)
    string(REPLACE ";" "\n" broken "${broken}")
    message(FATAL_ERROR "lower layers include higher ones:\n${broken}")
endif()
