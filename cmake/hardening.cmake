# The hardening Debian builds its own packages with, written once for every
# build of the program: what Debian 12's `dpkg-buildflags` gives with
# hardening=+all (stack protector, fortified calls, format checks, read-only
# relocations bound at start-up; a position-independent executable, which
# Debian's compiler makes by default). `hardening-check` judges the packaged
# program by these (tests/install/).
#
# No -fPIE here: Qt's targets compile their users with -fPIC, as the toolkit
# needs (its functions' addresses must be the same inside and outside it,
# which its signals rely on), and a -fPIE on the link line would win over it
# where the program is compiled again at link time.
# These are an ELF program's: the Windows build is linked by the PE linker,
# which takes no -z options and makes its images relocatable and its data
# not executable by itself.
if(WIN32)
  return()
endif()
add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
add_link_options(LINKER:-z,relro LINKER:-z,now)
# The fortified calls need the optimiser, and AddressSanitizer does the same
# checking (and more) in its own wrappers of the same calls.
if(NOT QUIBBET_SANITIZE)
  add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
endif()
