# Release files, named with the project's version: the Debian package
# (target package-deb) and the Windows zip (target package-zip, in the
# cross-build). kolvo-check and kolvo-service go in where the build has them.
set(KOLVO_DIST_DIR ${PROJECT_SOURCE_DIR}/dist CACHE PATH "Where the release files are written")

set(release_arguments --kolvo $<TARGET_FILE:kolvo>)
set(release_targets kolvo)
set(release_check_program "")
if(TARGET kolvo-check)
  list(APPEND release_arguments --check $<TARGET_FILE:kolvo-check>)
  list(APPEND release_targets kolvo-check)
  set(release_check_program $<TARGET_FILE:kolvo-check>)
endif()

set(release_service_program "")
if(TARGET kolvo-service)
  list(APPEND release_arguments --service $<TARGET_FILE:kolvo-service>)
  list(APPEND release_targets kolvo-service)
  set(release_service_program $<TARGET_FILE:kolvo-service>)
endif()

set(release_environment "")
if(WIN32)
  set(release_kind zip)
else()
  set(release_kind deb)
  # A cross-built package names its architecture and takes the libraries'
  # packages from the sysroot it was built against (scripts/package-deb).
  if(KOLVO_DEB_ARCH)
    list(APPEND release_arguments --arch ${KOLVO_DEB_ARCH} --sysroot ${CMAKE_SYSROOT})
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " runner)
    set(release_environment
        "KOLVO_DEB_ARCH=${KOLVO_DEB_ARCH};KOLVO_DEB_SYSROOT=${CMAKE_SYSROOT};KOLVO_RUNNER=${runner}")
  endif()
endif()
set(release_script ${PROJECT_SOURCE_DIR}/scripts/package-${release_kind})

add_custom_target(package-${release_kind}
  COMMAND ${release_script} --version ${PROJECT_VERSION} --out ${KOLVO_DIST_DIR} ${release_arguments}
  DEPENDS ${release_targets}
  VERBATIM)

# The test makes the release file in a folder of its own and looks inside.
# A sanitized build is never released, so that run leaves it out.
if(KOLVO_TESTS)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME package.${release_kind}
    COMMAND ${Python3_EXECUTABLE} -m unittest -v test_${release_kind}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/package)
  set_tests_properties(package.${release_kind} PROPERTIES
    ENVIRONMENT "KOLVO_PACKAGE_SCRIPT=${release_script};KOLVO_EXE=$<TARGET_FILE:kolvo>;KOLVO_CHECK_EXE=${release_check_program};KOLVO_SERVICE_EXE=${release_service_program};KOLVO_VERSION=${PROJECT_VERSION};PYTHONDONTWRITEBYTECODE=1;${release_environment}"
    LABELS "package;no-sanitize" TIMEOUT 300)
endif()
