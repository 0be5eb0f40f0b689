# Build step of a tree that links another tree's framework library: the two signatures
# (cmake/KorvaJuce.cmake) must match, or the objects would disagree on the framework's layouts.
#   cmake -DOWN=<this tree's signature> -DSHARED=<the other tree's signature> -P KorvaCompareFramework.cmake
file(READ "${OWN}" own)
file(READ "${SHARED}" shared)
if(NOT own STREQUAL shared)
    message(FATAL_ERROR "The shared framework library was compiled differently from this tree's framework settings.\n"
                        "This tree (${OWN}):\n${own}\nThe library's tree (${SHARED}):\n${shared}")
endif()
