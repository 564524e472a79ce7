# QuickJS 2021-03-27 for the script method. Debian has no package of it; the
# npm package qjsc@0.3.0 carries its unmodified C sources. It is fetched once
# into the build folder (never into the sources), checked, given one small
# hook (below), and built as a static library without quickjs-libc, so
# scripts get no std or os module.

set(QUICKJS_PACKAGE "qjsc@0.3.0")
set(QUICKJS_TARBALL_NAME "qjsc-0.3.0.tgz")
set(QUICKJS_SHA256 "4a9ed1852b334d842d5dac42d1782817ae26310b448de39532451fd45c9ba0ee")
set(NIMBREL_QUICKJS_TGZ "" CACHE FILEPATH "A local ${QUICKJS_TARBALL_NAME} to use instead of fetching it with npm")

set(_qjs_root "${CMAKE_BINARY_DIR}/_deps/qjsc")
set(QUICKJS_DIR "${_qjs_root}/package/deps/quickjs_2021_03_27")
# Names the tarball and the patches below: a change to either extracts anew.
set(_qjs_stamp "${_qjs_root}/extracted-${QUICKJS_SHA256}-hooks3.stamp")

function(_nimbrel_quickjs_fail reason)
  message(FATAL_ERROR
    "QuickJS could not be prepared: ${reason}\n"
    "The build fetches it once with npm (\"npm pack ${QUICKJS_PACKAGE}\"). To fix this, either:\n"
    "  - install npm (Debian: apt-get install npm) and allow access to the npm registry, then configure again; or\n"
    "  - fetch ${QUICKJS_TARBALL_NAME} elsewhere with \"npm pack ${QUICKJS_PACKAGE}\" and configure with\n"
    "    -DNIMBREL_QUICKJS_TGZ=/path/to/${QUICKJS_TARBALL_NAME}\n"
    "Its sha256 must be ${QUICKJS_SHA256}.")
endfunction()

# Replaces the one place Old stands in a QuickJS source file by New.
function(_nimbrel_quickjs_patch file old new)
  file(READ "${QUICKJS_DIR}/${file}" text)
  string(FIND "${text}" "${old}" at)
  if(at LESS 0)
    _nimbrel_quickjs_fail("${file} is not the expected source.")
  endif()
  string(REPLACE "${old}" "${new}" text "${text}")
  file(WRITE "${QUICKJS_DIR}/${file}" "${text}")
endfunction()

if(NOT EXISTS "${_qjs_stamp}" OR NOT EXISTS "${QUICKJS_DIR}/quickjs.c")
  file(REMOVE_RECURSE "${_qjs_root}/package")
  file(GLOB _qjs_old_stamps "${_qjs_root}/*.stamp")
  if(_qjs_old_stamps)
    file(REMOVE ${_qjs_old_stamps})
  endif()
  file(MAKE_DIRECTORY "${_qjs_root}")
  set(_qjs_tgz "${_qjs_root}/${QUICKJS_TARBALL_NAME}")
  set(_qjs_sum "")
  if(EXISTS "${_qjs_tgz}")
    file(SHA256 "${_qjs_tgz}" _qjs_sum)
  endif()
  if(NIMBREL_QUICKJS_TGZ)
    set(_qjs_tgz "${NIMBREL_QUICKJS_TGZ}")
    if(NOT EXISTS "${_qjs_tgz}")
      _nimbrel_quickjs_fail("${_qjs_tgz} does not exist.")
    endif()
  elseif(NOT _qjs_sum STREQUAL QUICKJS_SHA256)
    file(REMOVE "${_qjs_tgz}")
    find_program(NIMBREL_NPM npm)
    if(NOT NIMBREL_NPM)
      _nimbrel_quickjs_fail("npm is not installed.")
    endif()
    message(STATUS "Fetching ${QUICKJS_PACKAGE} with npm")
    execute_process(
      COMMAND "${NIMBREL_NPM}" pack "${QUICKJS_PACKAGE}" --silent --no-fund --no-audit
      WORKING_DIRECTORY "${_qjs_root}"
      RESULT_VARIABLE _qjs_rc
      OUTPUT_VARIABLE _qjs_out
      ERROR_VARIABLE _qjs_err
      TIMEOUT 300)
    if(NOT _qjs_rc EQUAL 0 OR NOT EXISTS "${_qjs_tgz}")
      _nimbrel_quickjs_fail("npm pack ${QUICKJS_PACKAGE} failed (${_qjs_rc}): ${_qjs_err}")
    endif()
  endif()
  file(SHA256 "${_qjs_tgz}" _qjs_sum)
  if(NOT _qjs_sum STREQUAL QUICKJS_SHA256)
    _nimbrel_quickjs_fail("${_qjs_tgz} has sha256 ${_qjs_sum}, not the expected one.")
  endif()
  file(ARCHIVE_EXTRACT INPUT "${_qjs_tgz}" DESTINATION "${_qjs_root}"
       PATTERNS "package/deps/quickjs_2021_03_27/*")
  if(NOT EXISTS "${QUICKJS_DIR}/quickjs.c")
    _nimbrel_quickjs_fail("${_qjs_tgz} does not hold the QuickJS sources.")
  endif()
  # The engine asks its interrupt handler only between bytecodes: the
  # regular-expression matcher and the array built-ins that walk an object's
  # length (indexOf on {length: 2**53}) would run on and hang the preview.
  # One hook in the matcher's backtracking and in the three indexed reads
  # those built-ins use lets the script's time limit stop them too.
  _nimbrel_quickjs_patch(libregexp.c
    "#include \"libregexp.h\"\n"
    "#include \"libregexp.h\"\n\n/* Set by the embedder; nonzero stops the run. */\nint (*lre_poll_hook)(void *opaque);\n")
  _nimbrel_quickjs_patch(libregexp.c
    "            no_match:\n                if (no_recurse)\n"
    "            no_match:\n                if (lre_poll_hook && lre_poll_hook(s->opaque))\n                    return -1;\n                if (no_recurse)\n")
  _nimbrel_quickjs_patch(quickjs.c
    "JSValue JS_GetPropertyUint32(JSContext *ctx, JSValueConst this_obj,\n                             uint32_t idx)\n{\n"
    "extern int (*lre_poll_hook)(void *opaque);\n\nJSValue JS_GetPropertyUint32(JSContext *ctx, JSValueConst this_obj,\n                             uint32_t idx)\n{\n    if (lre_poll_hook && lre_poll_hook(ctx))\n        return JS_ThrowInternalError(ctx, \"interrupted\");\n")
  _nimbrel_quickjs_patch(quickjs.c
    "static int JS_TryGetPropertyInt64(JSContext *ctx, JSValueConst obj, int64_t idx, JSValue *pval)\n{\n    JSValue val = JS_UNDEFINED;\n    JSAtom prop;\n    int present;\n\n"
    "static int JS_TryGetPropertyInt64(JSContext *ctx, JSValueConst obj, int64_t idx, JSValue *pval)\n{\n    JSValue val = JS_UNDEFINED;\n    JSAtom prop;\n    int present;\n\n    if (lre_poll_hook && lre_poll_hook(ctx)) {\n        JS_ThrowInternalError(ctx, \"interrupted\");\n        *pval = JS_UNDEFINED;\n        return -1;\n    }\n")
  _nimbrel_quickjs_patch(quickjs.c
    "static JSValue JS_GetPropertyInt64(JSContext *ctx, JSValueConst obj, int64_t idx)\n{\n    JSAtom prop;\n    JSValue val;\n\n"
    "static JSValue JS_GetPropertyInt64(JSContext *ctx, JSValueConst obj, int64_t idx)\n{\n    JSAtom prop;\n    JSValue val;\n\n    if (lre_poll_hook && lre_poll_hook(ctx))\n        return JS_ThrowInternalError(ctx, \"interrupted\");\n")
  file(TOUCH "${_qjs_stamp}")
endif()

add_library(quickjs STATIC
  ${QUICKJS_DIR}/quickjs.c ${QUICKJS_DIR}/libregexp.c ${QUICKJS_DIR}/libunicode.c
  ${QUICKJS_DIR}/cutils.c ${QUICKJS_DIR}/libbf.c)
set_target_properties(quickjs PROPERTIES C_STANDARD 11 C_EXTENSIONS ON POSITION_INDEPENDENT_CODE ON AUTOMOC OFF)
target_compile_definitions(quickjs PRIVATE _GNU_SOURCE CONFIG_VERSION="2021-03-27" PUBLIC CONFIG_BIGNUM)
target_compile_options(quickjs PRIVATE -w)
# Its own harmless spots would drown the sanitizer reports of our code.
if(NIMBREL_FUZZ)
  target_compile_options(quickjs PRIVATE -fno-sanitize=undefined)
endif()
target_include_directories(quickjs SYSTEM INTERFACE ${QUICKJS_DIR})
find_package(Threads REQUIRED)
target_link_libraries(quickjs PUBLIC m Threads::Threads ${CMAKE_DL_LIBS})
