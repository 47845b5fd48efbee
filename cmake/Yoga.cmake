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
set_target_properties(yoga PROPERTIES CXX_VISIBILITY_PRESET default)
