# Installs the pinned playwright-core into BINARY_DIR from the committed
# lock file; skipped when that lock file is already installed there.
file(SHA256 ${SOURCE_DIR}/package-lock.json wanted)
set(stamp ${BINARY_DIR}/node_modules/.hello-lock-sha256)
if(EXISTS ${stamp})
  file(READ ${stamp} installed)
  if(installed STREQUAL wanted)
    return()
  endif()
endif()
file(COPY ${SOURCE_DIR}/package.json ${SOURCE_DIR}/package-lock.json DESTINATION ${BINARY_DIR})
execute_process(COMMAND npm ci --no-audit --no-fund --ignore-scripts
  WORKING_DIRECTORY ${BINARY_DIR} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "npm ci failed (${result})")
endif()
file(WRITE ${stamp} ${wanted})
