# cmake -DSQLITE3=<sqlite3> -DSCHEMA=<x.sql> -DOUTPUT=<x.db> -P MakeDatabaseFile.cmake
# Makes OUTPUT from SCHEMA unless OUTPUT exists, so that a build never
# replaces the data a user keeps in it; a failed run leaves no file.
if(EXISTS "${OUTPUT}")
  return()
endif()
get_filename_component(dir "${OUTPUT}" DIRECTORY)
get_filename_component(name "${OUTPUT}" NAME)
file(MAKE_DIRECTORY "${dir}")
set(partial "${OUTPUT}.new")
file(REMOVE "${partial}")
execute_process(COMMAND "${SQLITE3}" -bail "${partial}" INPUT_FILE "${SCHEMA}" RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  file(REMOVE "${partial}")
  message(FATAL_ERROR "${name}: ${SCHEMA} does not load: ${err}")
endif()
file(RENAME "${partial}" "${OUTPUT}")
