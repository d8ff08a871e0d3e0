# Read by cpack before it makes the package (CPACK_PROJECT_CONFIG_FILE).
# CPack works the library dependencies out with `file` and dpkg-shlibdeps;
# without dpkg-shlibdeps it says one line and makes a package that depends
# on the font alone, which installs and then cannot start. Neither tool is
# needed to build or play, so only the packaging stops here without them.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(missing_tools "")
  set(missing_packages "")
  foreach(tool_and_package "file;file" "dpkg-shlibdeps;dpkg-dev")
    list(GET tool_and_package 0 tool)
    list(GET tool_and_package 1 package)
    find_program(QUIBBET_FOUND_${tool} ${tool})
    if(NOT QUIBBET_FOUND_${tool})
      list(APPEND missing_tools ${tool})
      list(APPEND missing_packages ${package})
    endif()
  endforeach()
  if(missing_tools)
    list(JOIN missing_tools " and " tools)
    list(JOIN missing_packages " " packages)
    message(FATAL_ERROR "quibbet: the package's library dependencies need ${tools} (apt-get install ${packages}), "
                        "or scripts/dev package installs them")
  endif()
endif()
