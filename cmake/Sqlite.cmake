# The bundled SQLite, built once as a static library. Its API symbols are
# hidden so that they cannot clash with the system SQLite that WebKitGTK loads
# into the same process.
if(NOT EXISTS ${SPINROK_SQLITE_DIR}/sqlite3.c)
  message(FATAL_ERROR "No SQLite amalgamation in ${SPINROK_SQLITE_DIR}: run scripts/setup")
endif()
add_library(spinrok_sqlite3 STATIC ${SPINROK_SQLITE_DIR}/sqlite3.c)
target_include_directories(spinrok_sqlite3 SYSTEM PUBLIC ${SPINROK_SQLITE_DIR})
target_compile_definitions(spinrok_sqlite3
  PRIVATE "SQLITE_API=__attribute__((visibility(\"hidden\")))"
          SQLITE_DQS=0
          SQLITE_THREADSAFE=1
          SQLITE_DEFAULT_MEMSTATUS=0
          SQLITE_OMIT_LOAD_EXTENSION
          SQLITE_OMIT_DEPRECATED
  INTERFACE "SQLITE_API=__attribute__((visibility(\"hidden\")))")
target_compile_options(spinrok_sqlite3 PRIVATE -w -O2)
set_target_properties(spinrok_sqlite3 PROPERTIES C_VISIBILITY_PRESET hidden POSITION_INDEPENDENT_CODE ON)
find_package(Threads REQUIRED)
target_link_libraries(spinrok_sqlite3 PUBLIC Threads::Threads ${CMAKE_DL_LIBS} m)
