# Native Linux build of the portable core: unit tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, benchmarks without them (QV_SANITIZE=OFF), fuzzers with clang.

option(QV_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" ON)
option(QV_BENCHMARKS "Build the benchmarks" OFF)
option(QV_FUZZ "Build the libFuzzer programs (clang)" OFF)

find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
find_package(Snappy CONFIG REQUIRED)

if(QV_FUZZ)
  # clang compiles literals only to UTF-8; the fuzzed readers do not depend on the code page.
  set(QV_TEXT_FLAGS "")
  add_compile_options(-fsanitize=fuzzer-no-link)
  # The sanitizers find the faults at -O1 as well, and a crash's report needs only line numbers:
  # the build takes far less time than at -O2 with full debugging information.
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -gline-tables-only -DNDEBUG")
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -gline-tables-only -DNDEBUG")
  # Lower size limits: every path stays reachable, and a picture header asking for 8192 x 8192
  # or variable definitions asking for arrays of millions of elements no longer spend each run
  # on hundreds of megabytes.
  set(QV_FUZZ_MAX_DECODED_PIXELS 262144 CACHE STRING "Largest picture the fuzzed decoders accept")
  set(QV_FUZZ_MAX_VARIABLE_ELEMENTS 65536 CACHE STRING "Largest variable the fuzz build allows")
  add_compile_definitions(QV_MAX_DECODED_PIXELS=${QV_FUZZ_MAX_DECODED_PIXELS}
                          QV_MAX_VARIABLE_ELEMENTS=${QV_FUZZ_MAX_VARIABLE_ELEMENTS})
endif()

if(QV_SANITIZE)
  set(QV_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${QV_SAN_FLAGS})
  add_link_options(${QV_SAN_FLAGS})
endif()

find_package(Threads REQUIRED)
# Natively each floor holds the headless twins of its Windows files.
qv_add_floor_libraries(QV_FLOOR_NULL)
target_link_libraries(qv_foundation PUBLIC ZLIB::ZLIB PNG::PNG JPEG::JPEG PkgConfig::VORBISFILE
                      Snappy::snappy Threads::Threads)

# The linker's check of the floors: each floor's whole library linked with only the floors it may
# use, so a call from any of its files to a floor above it is left without a definition and the
# build fails, whether or not a program calls that file.
foreach(floor ${QV_FLOORS})
  add_executable(qv_floor_check_${floor} ${CMAKE_SOURCE_DIR}/cmake/floor_link_check.cpp)
  target_link_libraries(qv_floor_check_${floor} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,qv_${floor}>")
endforeach()

# The headless engine: a game's data folder run on Linux with the null twins of the Windows layer.
add_executable(qvheadless ${CMAKE_SOURCE_DIR}/app/main_null.cpp)
target_compile_options(qvheadless PRIVATE ${QV_WARNINGS})
target_link_libraries(qvheadless PRIVATE qvcore)

add_subdirectory(tools)
add_subdirectory(fuzz)
if(NOT QV_FUZZ)
  add_subdirectory(tests/unit)
  add_subdirectory(tests/headless)
endif()
if(QV_BENCHMARKS)
  add_subdirectory(bench)
endif()

# Which folder may include which (the floors of the source tree).
add_test(NAME layering COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/check_layers.sh)

# The build's and the tests' shell scripts, linted when shellcheck is installed.
find_program(QV_SHELLCHECK shellcheck)
if(QV_SHELLCHECK)
  file(GLOB QV_SHELL_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/scripts/*.sh)
  file(GLOB_RECURSE QV_TEST_SHELL_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*.sh)
  add_test(NAME shellcheck COMMAND ${QV_SHELLCHECK} ${QV_SHELL_SCRIPTS} ${QV_TEST_SHELL_SCRIPTS}
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
endif()
