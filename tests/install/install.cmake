add_test(NAME install_layout
  COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DWORK=${CMAKE_CURRENT_BINARY_DIR}
          -P ${CMAKE_CURRENT_LIST_DIR}/scripts/check_install.cmake)
set_tests_properties(install_layout PROPERTIES LABELS install)
