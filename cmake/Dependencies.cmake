# Imported targets for the libraries the program links. find_library/find_path
# rather than pkg-config, so that the same lines serve the mingw cross-build,
# whose prefix comes through CMAKE_FIND_ROOT_PATH.

function(kolvo_import target header)
  cmake_parse_arguments(ARG "" "" "NAMES;DEFINES;LINK" ${ARGN})
  find_path(${target}_INCLUDE ${header} REQUIRED)
  find_library(${target}_LIBRARY NAMES ${ARG_NAMES} REQUIRED)
  add_library(kolvo_dep_${target} INTERFACE)
  target_include_directories(kolvo_dep_${target} SYSTEM INTERFACE ${${target}_INCLUDE})
  target_link_libraries(kolvo_dep_${target} INTERFACE ${${target}_LIBRARY} ${ARG_LINK})
  if(ARG_DEFINES)
    target_compile_definitions(kolvo_dep_${target} INTERFACE ${ARG_DEFINES})
  endif()
  add_library(kolvo::${target} ALIAS kolvo_dep_${target})
endfunction()

if(WIN32)
  # One self-contained kolvo.exe: static archives only, never the import
  # libraries (*.dll.a) that sit beside them in the mingw prefix.
  set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
  kolvo_import(yaml yaml.h NAMES yaml DEFINES YAML_DECLARE_STATIC)
  kolvo_import(unistring unistr.h NAMES unistring)
  kolvo_import(gpgerror gpg-error.h NAMES gpg-error LINK ws2_32)
  kolvo_import(gcrypt gcrypt.h NAMES gcrypt LINK kolvo::gpgerror)
  kolvo_import(nghttp2 nghttp2/nghttp2.h NAMES nghttp2)
  kolvo_import(zlib zlib.h NAMES z)
  kolvo_import(curl curl/curl.h NAMES curl DEFINES CURL_STATICLIB
    LINK kolvo::nghttp2 kolvo::zlib ws2_32 crypt32 bcrypt advapi32 winmm secur32 iphlpapi normaliz)
else()
  kolvo_import(yaml yaml.h NAMES yaml)
  kolvo_import(unistring unistr.h NAMES unistring)
  kolvo_import(gcrypt gcrypt.h NAMES gcrypt)
  kolvo_import(curl curl/curl.h NAMES curl)
  # sd_notify and the journal: readiness, watchdog and log entries under systemd.
  kolvo_import(systemd systemd/sd-daemon.h NAMES systemd)
endif()
