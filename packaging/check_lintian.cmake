# Builds the Debian package into a scratch folder and has lintian check it:
# no error and no warning, the one exception being the changelog that a
# package built straight from the project's own tree has not got. The
# informational tags are shown too.
#
# cmake -D CPACK=... -D BUILD_DIR=... -D SCRATCH=... -D LINTIAN=... -P check_lintian.cmake

cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND ${CPACK} --config ${BUILD_DIR}/CPackConfig.cmake -G DEB -B ${SCRATCH}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cpack failed:\n${output}")
endif()
file(GLOB debs ${SCRATCH}/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one package in ${SCRATCH}, found: ${debs}")
endif()

execute_process(COMMAND ${LINTIAN} --info --fail-on error,warning --suppress-tags no-changelog ${debs}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
message(STATUS "lintian ${debs}:\n${output}")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "lintian found errors or warnings")
endif()
file(REMOVE_RECURSE ${SCRATCH})
