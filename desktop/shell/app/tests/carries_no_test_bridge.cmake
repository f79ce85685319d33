# cmake -DPROGRAM=path/to/spinrok -P carries_no_test_bridge.cmake
#
# The program ships without the test bridge: neither its transport script
# (which talks HTTP to a local server) nor the function that serves it may be
# linked in. Fails naming what it found.
file(STRINGS "${PROGRAM}" found REGEX "__spinrok/|spinrok-test-bridge|EventSource|http_page_script")
if(found)
  list(JOIN found "\n  " lines)
  message(FATAL_ERROR "${PROGRAM} carries pieces of the test bridge:\n  ${lines}")
endif()
