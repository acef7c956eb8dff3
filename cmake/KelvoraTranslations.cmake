# Qt's own dialogs in Serbian: Debian ships no Serbian translation of Qt's texts, so the
# program brings the few it shows (translations/qt_sr_Latn.ts). lrelease (Debian's
# qt6-l10n-tools) compiles it, and its bytes are built into the GUI layer, which loads
# them at start (gui/widget_language.h).
find_program(KELVORA_LRELEASE NAMES lrelease lrelease-qt6 HINTS /usr/lib/qt6/bin REQUIRED)
set(ts ${CMAKE_SOURCE_DIR}/translations/qt_sr_Latn.ts)
set(qm ${CMAKE_BINARY_DIR}/translations/qt_sr_Latn.qm)
set(embedded ${CMAKE_BINARY_DIR}/generated/gui/qt_sr_Latn_qm.cpp)
add_custom_command(OUTPUT ${qm}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/translations
    COMMAND ${KELVORA_LRELEASE} -silent ${ts} -qm ${qm}
    DEPENDS ${ts} VERBATIM)
add_custom_command(OUTPUT ${embedded}
    COMMAND ${CMAKE_COMMAND} -DIN=${qm} -DOUT=${embedded} -DNAME=qtSerbianTranslation
            -P ${CMAKE_SOURCE_DIR}/cmake/embed_bytes.cmake
    DEPENDS ${qm} ${CMAKE_SOURCE_DIR}/cmake/embed_bytes.cmake VERBATIM)
target_sources(kv_gui PRIVATE ${embedded})
set_source_files_properties(${embedded} PROPERTIES SKIP_PRECOMPILE_HEADERS ON SKIP_AUTOMOC ON)
