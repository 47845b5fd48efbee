# Yoga is never committed: tools/setup unpacks the sources of the npm package
# react-native (ReactCommon/yoga) into build/_deps, and we build them here as
# the shared library `yoga`. DEBUG is needed for YGNodePrint, and
# yoga/event/event.h uses fixed-width integers without including <cstdint>.
set(KESTRIN_YOGA_DIR "${PROJECT_SOURCE_DIR}/build/_deps/yoga-0.62.3"
    CACHE PATH "Unpacked ReactCommon/yoga of react-native 0.62.3")
if(NOT EXISTS "${KESTRIN_YOGA_DIR}/yoga/Yoga.h")
  message(FATAL_ERROR "Yoga sources not found in ${KESTRIN_YOGA_DIR}; run tools/setup first.")
endif()
file(GLOB_RECURSE KESTRIN_YOGA_SOURCES CONFIGURE_DEPENDS "${KESTRIN_YOGA_DIR}/yoga/*.cpp")
add_library(yoga SHARED ${KESTRIN_YOGA_SOURCES})
target_include_directories(yoga SYSTEM PUBLIC "${KESTRIN_YOGA_DIR}")
target_compile_options(yoga PRIVATE -DDEBUG -include cstdint -w)
# Yoga marks "none yet" with -1 in enumerations whose values start at 0 (a
# node's last direction, a cached measure mode) and reads the marks back in
# every layout. Without -fstrict-enums, which neither GCC nor Clang turns on,
# an enumeration has the full range of its underlying int, so the compiler
# never assumes otherwise; only the sanitizer's enumeration check would stop
# each layout, and it is off for Yoga's own code.
target_compile_options(yoga PRIVATE -fno-sanitize=enum -fno-strict-enums)
set_target_properties(yoga PROPERTIES CXX_VISIBILITY_PRESET default)
