# The installation (cmake --install build --prefix P): the program folder P/lib/kelvora
# holds the program, its library, the update's installer and the maker's public update
# key, so that an update replaces them where they are; P/bin/kelvora leads to the program,
# and the kiosk session goes to P/share/kelvora. The installed files are stripped and find
# their library beside them.
set(KELVORA_UPDATE_KEY "" CACHE FILEPATH
    "The maker's public update key (PEM), installed as update-key.pem; KELVORA_UPDATE_KEY in the environment of cmake --install overrides it")
set(KELVORA_PROGRAM_DIR lib/kelvora)

set_target_properties(kelvora kelvora-install PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS kelvora kelvora-install RUNTIME DESTINATION ${KELVORA_PROGRAM_DIR})
install(TARGETS dravlink LIBRARY DESTINATION ${KELVORA_PROGRAM_DIR})
install(PROGRAMS scripts/kiosk-session DESTINATION share/kelvora)

install(CODE "
set(dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KELVORA_PROGRAM_DIR}\")
# Debug information would make every program update many times larger.
foreach(file kelvora kelvora-install libdravlink.so)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${dir}/\${file}\" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR \"cannot strip \${dir}/\${file}\")
    endif()
endforeach()
set(key \"${KELVORA_UPDATE_KEY}\")
if(DEFINED ENV{KELVORA_UPDATE_KEY})
    set(key \"\$ENV{KELVORA_UPDATE_KEY}\")
endif()
if(key)
    file(INSTALL DESTINATION \"\${dir}\" TYPE FILE RENAME update-key.pem FILES \"\${key}\"
         PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
else()
    message(WARNING \"No update key (KELVORA_UPDATE_KEY): the installed program accepts no update.\")
endif()
file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
file(CREATE_LINK ../${KELVORA_PROGRAM_DIR}/kelvora \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/kelvora\" SYMBOLIC)
")
