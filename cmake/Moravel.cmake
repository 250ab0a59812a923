# Shared build helpers.

option(MORAVEL_ASAN "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(MORAVEL_ASAN)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Coverage-guided fuzzing: every target (libraries included) is instrumented
# for libFuzzer and built with ASan and UBSan; the fuzz targets link libFuzzer's
# own main instead of the replay driver. Needs clang (Debian's clang and
# libclang-rt-dev): the "fuzz" preset sets it up.
option(MORAVEL_LIBFUZZER "Build the fuzz targets as libFuzzer programs (clang, ASan+UBSan)" OFF)
if(MORAVEL_LIBFUZZER)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "MORAVEL_LIBFUZZER needs clang (cmake --preset fuzz)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

option(MORAVEL_TSAN "Build with ThreadSanitizer (the point writer and the link threads)" OFF)
if(MORAVEL_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# The hardening flags Debian builds its packages with, in the optimised builds
# a package is made from: stack protector, checked string and memory functions
# (they need the optimiser) and a read-only, immediately bound relocation table.
# Left out of the sanitizer builds, which bring their own checks.
option(MORAVEL_HARDENING "Build optimised configurations with the usual hardening flags" ON)
if(MORAVEL_HARDENING AND NOT MORAVEL_ASAN AND NOT MORAVEL_TSAN AND NOT MORAVEL_LIBFUZZER)
  set(optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  add_compile_options("$<${optimised}:-fstack-protector-strong;-D_FORTIFY_SOURCE=2>")
  add_link_options("$<${optimised}:LINKER:-z,relro;LINKER:-z,now>")
endif()

# Strict warnings on our own code only (generated moc/uic code is left alone).
function(moravel_warnings target)
  # The debug build (GCC) is where warnings are errors; the clang fuzzing build
  # shows clang's other warnings without stopping.
  if(MORAVEL_LIBFUZZER)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    return()
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  # GCC 12's flow warnings give false alarms inside the standard library at -O3
  # (-Wrestrict in char_traits, optional<QString> "maybe uninitialized"): they
  # stay warnings in optimised builds and errors in the debug build.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE
      $<$<CONFIG:Release>:-Wno-error=restrict;-Wno-error=maybe-uninitialized;-Wno-error=stringop-overflow;-Wno-error=stringop-truncation>)
  endif()
endfunction()

# moravel_library(NAME <target> SOURCES ... [LIBS ...])
# A subsystem library. Includes are relative to the repository root
# (#include "geometry/vector3.h").
function(moravel_library)
  cmake_parse_arguments(ML "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${ML_NAME} STATIC ${ML_SOURCES})
  target_include_directories(${ML_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${ML_NAME} PUBLIC ${ML_LIBS})
  moravel_warnings(${ML_NAME})
endfunction()

# moravel_test(NAME <exe> LABELS <l...> SOURCES ... [LIBS ...] [QT_MAIN|DESKTOP_MAIN] [TIMEOUT s]
#              [CASES <name...>])
# One GoogleTest executable registered as one ctest test, or with CASES as one
# test per parameter name (<exe>_<name>, running the cases whose names end in /<name>),
# so the long cases of one program run side by side. QT_MAIN links a main()
# that creates a QApplication on the offscreen platform; DESKTOP_MAIN one that
# starts a desktop with a window manager first (the tests skip without one).
function(moravel_test)
  cmake_parse_arguments(MT "QT_MAIN;DESKTOP_MAIN" "NAME;TIMEOUT" "LABELS;SOURCES;LIBS;CASES" ${ARGN})
  add_executable(${MT_NAME} ${MT_SOURCES})
  moravel_warnings(${MT_NAME})
  target_include_directories(${MT_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  if(MT_DESKTOP_MAIN)
    target_link_libraries(${MT_NAME} PRIVATE moravel_testsupport_desktop)
  elseif(MT_QT_MAIN)
    target_link_libraries(${MT_NAME} PRIVATE moravel_testsupport_qtmain)
  else()
    target_link_libraries(${MT_NAME} PRIVATE GTest::gtest_main)
  endif()
  target_link_libraries(${MT_NAME} PRIVATE moravel_testsupport GTest::gtest GTest::gmock ${MT_LIBS})
  if(NOT MT_TIMEOUT)
    set(MT_TIMEOUT 300)
  endif()
  set(tests "")
  if(MT_CASES)
    foreach(case IN LISTS MT_CASES)
      add_test(NAME ${MT_NAME}_${case} COMMAND ${MT_NAME} --gtest_filter=*/${case}
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
      list(APPEND tests ${MT_NAME}_${case})
    endforeach()
  else()
    add_test(NAME ${MT_NAME} COMMAND ${MT_NAME} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set(tests ${MT_NAME})
  endif()
  set_tests_properties(${tests} PROPERTIES
    LABELS "${MT_LABELS}"
    TIMEOUT ${MT_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;MORAVEL_SOURCE_DIR=${PROJECT_SOURCE_DIR};MORAVEL_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
  # Tests that time a real line each count for two processors, so that a
  # parallel run never puts more than half as many of them as its jobs side
  # by side and a busy machine cannot starve their emulator.
  if("e2e" IN_LIST MT_LABELS)
    set_tests_properties(${tests} PROPERTIES PROCESSORS 2)
  endif()
endfunction()

# moravel_fuzz(NAME <name> SOURCES ... LIBS ...)
# A fuzz target: the sources define LLVMFuzzerTestOneInput. Built with the
# replay driver (corpus files, then random inputs seeded from them for
# MORAVEL_FUZZ_SECONDS, default 5) and registered with label fuzz-smoke.
# With MORAVEL_LIBFUZZER the target is a libFuzzer program instead; its test
# replays the corpus once (-runs=0).
function(moravel_fuzz)
  cmake_parse_arguments(MF "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(MORAVEL_LIBFUZZER)
    add_executable(fuzz_${MF_NAME} ${MF_SOURCES})
    target_link_options(fuzz_${MF_NAME} PRIVATE -fsanitize=fuzzer)
    set(replay -runs=0)
  else()
    add_executable(fuzz_${MF_NAME} ${MF_SOURCES} ${PROJECT_SOURCE_DIR}/tests/fuzz/replay_driver.cpp)
    set(replay)
  endif()
  moravel_warnings(fuzz_${MF_NAME})
  target_include_directories(fuzz_${MF_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(fuzz_${MF_NAME} PRIVATE ${MF_LIBS})
  add_test(NAME fuzz_${MF_NAME} COMMAND fuzz_${MF_NAME} ${replay} ${CMAKE_CURRENT_SOURCE_DIR}/corpus)
  set_tests_properties(fuzz_${MF_NAME} PROPERTIES LABELS fuzz-smoke TIMEOUT 600
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# moravel_bench(NAME <name> SOURCES ... LIBS ... [SMOKE_ARGS ...])
# A benchmark program; its smoke run (SMOKE_ARGS, e.g. --smoke) is a test with
# label bench-smoke.
function(moravel_bench)
  cmake_parse_arguments(MB "" "NAME" "SOURCES;LIBS;SMOKE_ARGS" ${ARGN})
  add_executable(bench_${MB_NAME} ${MB_SOURCES})
  moravel_warnings(bench_${MB_NAME})
  target_include_directories(bench_${MB_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(bench_${MB_NAME} PRIVATE ${MB_LIBS})
  add_test(NAME bench_${MB_NAME}_smoke COMMAND bench_${MB_NAME} ${MB_SMOKE_ARGS})
  set_tests_properties(bench_${MB_NAME}_smoke PROPERTIES LABELS bench-smoke TIMEOUT 300
    RUN_SERIAL TRUE ENVIRONMENT "QT_QPA_PLATFORM=offscreen;MORAVEL_SOURCE_DIR=${PROJECT_SOURCE_DIR};MORAVEL_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
endfunction()
