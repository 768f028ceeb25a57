# Fails when a file of a lower folder includes a file of a higher one. SOURCE_DIR is the checkout.
# Order, lowest first: geometry, link, then units, firmware, sim and platform, then render and
# update, then app. The firmware upload builds on the link alone; the self-update on the platform.
set(rules
    "geometry:link/ units/ firmware/ sim/ platform/ render/ update/ app/"
    "link:units/ firmware/ sim/ platform/ render/ update/ app/"
    "units:firmware/ sim/ platform/ render/ update/ app/"
    "firmware:units/ sim/ platform/ render/ update/ app/"
    "sim:firmware/ platform/ render/ update/ app/"
    "platform:units/ firmware/ render/ update/ app/"
    "render:firmware/ update/ app/"
    "update:units/ firmware/ sim/ render/ app/")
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
