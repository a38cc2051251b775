# Windows builds (x86_64 run under Wine, i686 built and linked): the engine exe, our stand-ins for
# the outside libraries and programs, the data tools, and the tests that run under Wine.

find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(Ogg CONFIG REQUIRED)
find_package(Vorbis CONFIG REQUIRED)
find_package(Snappy CONFIG REQUIRED)

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(QV_ARCH i686)
else()
  set(QV_ARCH x86_64)
endif()

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# Static runtime: the exe and DLLs import only system DLLs, so they run from any folder.
set(QV_STATIC_LINK -static -static-libgcc -static-libstdc++)

# The floors hold their portable files only: each program takes the platform files it names, the
# Windows files or their headless twins (below).
qv_add_floor_libraries()
target_compile_definitions(qv_foundation PUBLIC WIN32_LEAN_AND_MEAN NOMINMAX)
# Snappy: the headless twin's built-in variable compressor (tools and unit tests); the engine
# itself compresses through "QVSnp.dll".
target_link_libraries(qv_foundation PUBLIC ZLIB::ZLIB PNG::PNG JPEG::JPEG Vorbis::vorbisfile
                      Snappy::snappy)

enable_language(RC)
# The random seed is compiled into each engine, so that a test variant can fix it.
set(QV_ENGINE_SEED_SOURCE ${CMAKE_SOURCE_DIR}/app/random_seed_win32.cpp)
list(REMOVE_ITEM QV_WIN32_SOURCES ${QV_ENGINE_SEED_SOURCE})
add_library(qvengine_objects OBJECT ${QV_WIN32_SOURCES})
target_compile_options(qvengine_objects PRIVATE ${QV_WARNINGS})
target_link_libraries(qvengine_objects PUBLIC qvcore)

# System libraries the engine calls only for a few commands or off the way to the first frame are
# delay-loaded: each is loaded at the first call into it, not before the program's first line
# (under Wine every library loaded up front lengthens the start by milliseconds).
set(QV_DELAY_LOADED dsound msacm32 oleaut32 version)
string(REGEX REPLACE "-g(cc|\\+\\+).*$" "" QV_TRIPLET "${CMAKE_CXX_COMPILER}")
get_filename_component(QV_TRIPLET "${QV_TRIPLET}" NAME)
set(QV_DELAY_LIBS)
foreach(lib ${QV_DELAY_LOADED})
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=lib${lib}.a
                  OUTPUT_VARIABLE import_lib OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(delay_lib ${CMAKE_BINARY_DIR}/delay/lib${lib}_delay.a)
  add_custom_command(OUTPUT ${delay_lib}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/delay
    COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/delay_import_lib.sh ${QV_TRIPLET} ${import_lib} ${lib}.dll
            ${delay_lib}
    DEPENDS ${CMAKE_SOURCE_DIR}/cmake/delay_import_lib.sh ${import_lib}
    VERBATIM)
  list(APPEND QV_DELAY_LIBS ${delay_lib})
endforeach()
add_custom_target(qv_delay_libs DEPENDS ${QV_DELAY_LIBS})

# The engine, and variants that differ only in their resources (for the start-up tests).
set(QV_ENGINE_SYSTEM_LIBS ole32 uuid strmiids comctl32 shell32 winmm imm32 gdi32 user32)
function(qv_add_engine target output_dir)
  add_executable(${target} WIN32 $<TARGET_OBJECTS:qvengine_objects> ${QV_ENGINE_SEED_SOURCE}
                 ${CMAKE_SOURCE_DIR}/app/engine.rc)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${QV_WARNINGS}>)
  target_link_libraries(${target} PRIVATE qvcore ${QV_STATIC_LINK} ${QV_DELAY_LIBS}
                        ${QV_ENGINE_SYSTEM_LIBS})
  add_dependencies(${target} qv_delay_libs)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME qvengine
                        RUNTIME_OUTPUT_DIRECTORY ${output_dir})
  # The symbols go to a file beside the exe (gdb finds them through the debug link): the exe a
  # player starts is a tenth of the size, and Wine maps and reads less of it before WinMain.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
    COMMAND ${CMAKE_STRIP} --strip-debug $<TARGET_FILE:${target}>
    COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=$<TARGET_FILE:${target}>.debug
            $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()
qv_add_engine(qvengine ${CMAKE_BINARY_DIR}/bin)

# The linker's check of the floors, as in the native build, with each floor's Windows files: a
# floor's whole library and its Windows objects, linked with only the floors it may use and theirs.
# Part of every build; the target qv_floor_checks builds the checks alone.
add_custom_target(qv_floor_checks)
foreach(floor ${QV_FLOORS})
  string(JOIN "|" floors ${floor} ${QV_FLOOR_USES_${floor}})
  set(pattern "/qvengine_objects\\.dir/(\\./)?(${floors})/")
  add_executable(qv_floor_check_${floor}
                 ${CMAKE_SOURCE_DIR}/cmake/floor_link_check.cpp
                 "$<FILTER:$<TARGET_OBJECTS:qvengine_objects>,INCLUDE,${pattern}>")
  if(floor STREQUAL "app")
    target_sources(qv_floor_check_${floor} PRIVATE ${QV_ENGINE_SEED_SOURCE})
  endif()
  target_link_libraries(qv_floor_check_${floor} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,qv_${floor}>"
                        ${QV_STATIC_LINK} ${QV_DELAY_LIBS} ${QV_ENGINE_SYSTEM_LIBS})
  add_dependencies(qv_floor_check_${floor} qv_delay_libs)
  add_dependencies(qv_floor_checks qv_floor_check_${floor})
endforeach()

# Each platform file is compiled once for the whole build, and every program that takes it links
# that object: the Windows files are compiled with the engine (qvengine_objects), the headless twins
# here. A program's set is made from its list of files, so it holds exactly the twins it names.
# The file and text twins are Linux's own: Windows programs take the real calls for those.
set(QV_WINDOWS_NULL_SOURCES ${QV_NULL_SOURCES})
list(FILTER QV_WINDOWS_NULL_SOURCES EXCLUDE REGEX "/(file_io|utf8_text)_null\\.cpp$")
add_library(qv_null_objects OBJECT ${QV_WINDOWS_NULL_SOURCES})
target_link_libraries(qv_null_objects PUBLIC qvcore)

# The objects of the platform files named (*_win32.cpp or *_null.cpp paths), as program sources.
function(qv_platform_objects out)
  set(objects)
  foreach(source ${ARGN})
    if(source IN_LIST QV_WINDOWS_NULL_SOURCES)
      set(library qv_null_objects)
    elseif(source IN_LIST QV_WIN32_SOURCES)
      set(library qvengine_objects)
    else()
      message(FATAL_ERROR "${source} is in no platform object library")
    endif()
    file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${source})
    string(REPLACE "." "\\." pattern "/${name}${CMAKE_CXX_OUTPUT_EXTENSION}$")
    list(APPEND objects "$<FILTER:$<TARGET_OBJECTS:${library}>,INCLUDE,${pattern}>")
  endforeach()
  set(${out} ${objects} PARENT_SCOPE)
endfunction()

# Windows test programs use the headless twin of the platform, except that files and text
# conversion go through the real Windows calls. QV_TEST_PLATFORM_FILES names the files,
# QV_TEST_PLATFORM_SOURCES holds their objects for a program's sources.
set(QV_TEST_PLATFORM_FILES ${QV_WINDOWS_NULL_SOURCES}
    ${CMAKE_SOURCE_DIR}/foundation/file_io_win32.cpp ${CMAKE_SOURCE_DIR}/foundation/utf8_text_win32.cpp)
qv_platform_objects(QV_TEST_PLATFORM_SOURCES ${QV_TEST_PLATFORM_FILES})

# The platform objects of a test or benchmark program that makes real game windows: the window
# layer's Windows files in place of their headless twins, and those of the further twins named
# (e.g. "present" takes render/present_win32.cpp; the file is found in any source folder).
function(qv_window_layer_sources out)
  set(names window_thread shell compiler_link display_modes menu_bar window_verbs d3d_setup
            d3d_tiles ${ARGN})
  string(JOIN "|" pattern ${names})
  set(sources ${QV_TEST_PLATFORM_FILES})
  list(FILTER sources EXCLUDE REGEX "/(${pattern})_null\\.cpp$")
  foreach(file window window_proc window_sizing display_modes menu_bar window_verbs)
    list(APPEND sources ${CMAKE_SOURCE_DIR}/app/${file}_win32.cpp)
  endforeach()
  list(APPEND sources ${CMAKE_SOURCE_DIR}/foundation/window_thread_win32.cpp
       ${CMAKE_SOURCE_DIR}/render/d3d_setup_win32.cpp ${CMAKE_SOURCE_DIR}/render/d3d_tiles_win32.cpp
       ${CMAKE_SOURCE_DIR}/render/layer_effect_win32.cpp)
  foreach(name ${ARGN})
    set(match ${QV_WIN32_SOURCES})
    list(FILTER match INCLUDE REGEX "/${name}_win32\\.cpp$")
    list(APPEND sources ${match})
  endforeach()
  qv_platform_objects(objects ${sources})
  set(${out} ${objects} PARENT_SCOPE)
endfunction()

add_subdirectory(outside)
add_subdirectory(tools)
add_subdirectory(tests/unit)

# Tests that need Windows run through the Wine runner (CMAKE_CROSSCOMPILING_EMULATOR); the i686
# build cannot run on this machine, so it only builds them.
if(QV_ARCH STREQUAL "x86_64")
  add_subdirectory(tests/platform)
  add_subdirectory(tests/wine)
  add_subdirectory(tests/win)
  add_subdirectory(bench/win)
endif()
