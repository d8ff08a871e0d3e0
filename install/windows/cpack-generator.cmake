# Read by CPack once per generator (CPACK_PROJECT_CONFIG_FILE): the installer
# is named apart from the program it installs.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
endif()
