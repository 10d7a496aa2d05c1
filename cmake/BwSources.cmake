# Each subsystem folder is globbed, so adding a file to a folder needs no edit here.
# A folder's `main` sub-folder holds a program's entry point and stays out of the library.

function(bw_collect out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c
      ${CMAKE_SOURCE_DIR}/${dir}/*.h ${CMAKE_SOURCE_DIR}/${dir}/*.qrc)
    # Matched on the path inside the repository, which may itself live in a folder "main".
    foreach(f IN LISTS found)
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
      if(NOT rel MATCHES "(^|/)main/")
        list(APPEND files ${f})
      endif()
    endforeach()
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(bw_library name)
  bw_collect(srcs ${ARGN})
  # A folder that holds only headers so far still gives a linkable library.
  set(empty ${CMAKE_BINARY_DIR}/bw_empty.cpp)
  if(NOT EXISTS ${empty})
    file(WRITE ${empty} "// placeholder for libraries without sources yet\n")
  endif()
  add_library(${name} STATIC ${srcs} ${empty})
endfunction()

function(bw_program name dir)
  file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT found)
    # Its entry point has not been written yet: a stub keeps the target linkable.
    set(found ${CMAKE_BINARY_DIR}/${name}_stub_main.cpp)
    file(WRITE ${found} "int main() { return 0; }\n")
  endif()
  add_executable(${name} ${found})
endfunction()

# The sources a fuzz target needs beyond the image layer, named on a line
# "// Built with: a.cpp b.cpp" of the target's file (readers above the image layer).
function(bw_fuzz_extra_sources src out)
  file(STRINGS ${src} line REGEX "^// Built with: " LIMIT_COUNT 1)
  set(files)
  if(line)
    string(REGEX REPLACE "^// Built with: " "" line "${line}")
    separate_arguments(names UNIX_COMMAND "${line}")
    foreach(name IN LISTS names)
      list(APPEND files ${CMAKE_SOURCE_DIR}/${name})
    endforeach()
  endif()
  set(${out} ${files} PARENT_SCOPE)
endfunction()
