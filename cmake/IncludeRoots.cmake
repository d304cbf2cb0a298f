# Include roots that hold only what a target may include.
#
# Every include is spelled from the source root ("common/console.h", "qmgr/wire/frame.h"), but
# no target sees the whole source tree: each gets a root of its own in the build tree that holds
# symbolic links to the folders it owns, and sees other folders only through the targets it
# links (whose roots are PUBLIC). So a tool that includes anything under qmgr/ fails to
# compile, and qmgr/client cannot reach into qmgr/engine or qmgr/server.
#
#   mq_include_root(<target> <PUBLIC|PRIVATE|INTERFACE> <folder>...)
#     folder: a folder of the source tree, relative to its root (e.g. qmgr/wire).
function(mq_include_root target scope)
  set(root ${CMAKE_BINARY_DIR}/include-roots/${target})
  file(REMOVE_RECURSE ${root})
  foreach(folder ${ARGN})
    if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${folder})
      message(FATAL_ERROR "mq_include_root(${target}): no folder ${folder} in the source tree")
    endif()
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} $<BUILD_INTERFACE:${root}>)
endfunction()
