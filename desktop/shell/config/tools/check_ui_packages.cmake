# Stops the build with a clear message when the front end's packages are not
# installed, instead of a missing-command error from npm.
if(NOT EXISTS "${UI_DIR}/node_modules/.package-lock.json")
  message(FATAL_ERROR "The front end's packages are not installed: run scripts/setup "
                      "(or npm ci in desktop/ui).")
endif()
