# CPack post-build script: what CPack cannot do itself is done to the built
# packages by scripts/finish-packages.sh (the Built-Using field, the
# program's .comment section, the debugging-symbols package's checksums,
# modes and documentation).
file(GLOB built "${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_NAME}*_${CPACK_PACKAGE_VERSION}_*.*deb")
execute_process(COMMAND "${CPACK_HELLO_FINISH_SCRIPT}" "${CPACK_HELLO_BUILT_USING_FILE}" ${CPACK_PACKAGE_FILES} ${built}
                COMMAND_ERROR_IS_FATAL ANY)
