# Release builds are hardened as Debian builds its packages (dpkg-buildflags
# with hardening=+all): fortified libc calls, stack protection, a position
# independent executable, relocations read-only and bound at start. The
# sanitizer and fuzz builds keep their own instrumentation without it.
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT SENDA_SANITIZE AND NOT SENDA_TSAN AND NOT SENDA_FUZZ)
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong
                      -Wformat -Werror=format-security)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
