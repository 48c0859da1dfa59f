# Installs the build into a scratch prefix and checks the result: exactly the
# expected files, a program with full RELRO, icons of the right pixel size,
# and a desktop entry and AppStream data that the desktop's own validators
# accept.
#
# cmake -D BUILD_DIR=... -D PREFIX=... -D APP_ID=... -D ICON_SIZES=48,256
#       -D DESKTOP_FILE_VALIDATE=... -D APPSTREAMCLI=... -D READELF=... -P check_install.cmake

cmake_minimum_required(VERSION 3.25)

function(fail)
    string(JOIN "" message ${ARGN})
    message(FATAL_ERROR "${message}")
endfunction()

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    fail("cmake --install failed:\n${output}")
endif()

string(REPLACE "," ";" sizes "${ICON_SIZES}")
set(expected
    bin/moravel
    share/applications/${APP_ID}.desktop
    share/metainfo/${APP_ID}.metainfo.xml
    share/icons/hicolor/scalable/apps/${APP_ID}.svg
    share/doc/moravel/copyright
    share/man/man1/moravel.1.gz)
foreach(size IN LISTS sizes)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
endforeach()
list(SORT expected)

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
if(NOT installed STREQUAL expected)
    string(REPLACE ";" "\n  " got "${installed}")
    string(REPLACE ";" "\n  " want "${expected}")
    fail("installed files differ.\nInstalled:\n  ${got}\nExpected:\n  ${want}")
endif()

execute_process(COMMAND test -x ${PREFIX}/bin/moravel RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    fail("bin/moravel is not executable")
endif()

# Full RELRO: the program asks for all its symbols to be bound at start.
execute_process(COMMAND ${READELF} --dynamic ${PREFIX}/bin/moravel
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output MATCHES "BIND_NOW")
    fail("bin/moravel is not linked with -z now:\n${output}")
endif()

# A PNG starts with its signature and the IHDR chunk: width and height are
# the big-endian words at bytes 16 and 20.
foreach(size IN LISTS sizes)
    set(png ${PREFIX}/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
    file(READ ${png} header LIMIT 24 HEX)
    string(SUBSTRING "${header}" 0 16 signature)
    string(SUBSTRING "${header}" 32 8 width_hex)
    string(SUBSTRING "${header}" 40 8 height_hex)
    math(EXPR width "0x${width_hex}")
    math(EXPR height "0x${height_hex}")
    if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT width EQUAL size OR NOT height EQUAL size)
        fail("${png}: expected a ${size}x${size} PNG, found signature ${signature}, ${width}x${height}")
    endif()
endforeach()

# The entry must name what was installed.
file(STRINGS ${PREFIX}/share/applications/${APP_ID}.desktop entry ENCODING UTF-8)
foreach(key_value "Icon=${APP_ID}" "Exec=moravel")
    if(NOT key_value IN_LIST entry)
        fail("desktop entry lacks ${key_value}")
    endif()
endforeach()
# A menu in Taiwan or Hong Kong shows Traditional Chinese, not the English
# that the desktop falls back to without an entry for its locale, nor the
# mainland's Simplified characters.
foreach(key Name GenericName Comment)
    set(simplified)
    set(traditional)
    foreach(line IN LISTS entry)
        if(line MATCHES "^${key}\\[zh_CN\\]=(.+)$")
            set(simplified "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^${key}\\[(zh_TW|zh_HK)\\]=(.+)$")
            list(APPEND traditional "${CMAKE_MATCH_1}=${CMAKE_MATCH_2}")
        endif()
    endforeach()
    foreach(locale zh_TW zh_HK)
        if(NOT "${traditional}" MATCHES "(^|;)${locale}=" OR "${traditional}" MATCHES "(^|;)${locale}=${simplified}(;|$)")
            fail("desktop entry lacks a Traditional Chinese ${key}[${locale}] (has: ${traditional})")
        endif()
    endforeach()
endforeach()

# The AppStream data is found by its id, and leads to the entry by its file name.
file(READ ${PREFIX}/share/metainfo/${APP_ID}.metainfo.xml metainfo)
foreach(element "<id>${APP_ID}</id>" "<launchable type=\"desktop-id\">${APP_ID}.desktop</launchable>"
                "<name xml:lang=\"zh_TW\">" "<name xml:lang=\"zh_HK\">"
                "<summary xml:lang=\"zh_TW\">" "<summary xml:lang=\"zh_HK\">")
    string(FIND "${metainfo}" "${element}" at)
    if(at EQUAL -1)
        fail("AppStream data lacks ${element}")
    endif()
endforeach()
# The id is a reverse domain name, not a placeholder.
if(APP_ID MATCHES "^(org|com|net)\\.example\\." OR NOT APP_ID MATCHES "^[a-z0-9]+(\\.[A-Za-z0-9_-]+)+$")
    fail("the application id ${APP_ID} is not a real reverse-DNS id")
endif()

execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${PREFIX}/share/applications/${APP_ID}.desktop
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    fail("desktop-file-validate:\n${output}")
endif()
execute_process(COMMAND ${APPSTREAMCLI} validate-tree --no-net ${PREFIX}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    fail("appstreamcli validate-tree:\n${output}")
endif()
message(STATUS "${output}")
file(REMOVE_RECURSE ${PREFIX})
