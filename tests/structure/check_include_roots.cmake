# Compiles one-line probes with the include directories of a target (INC_<target>, entries
# separated by '|') and checks each against its expectation: a header the target may use must
# be found, one of a subsystem it may not reach must not be. Run by CTest with cmake -P.
#
# Each row: target, "ok" or "refused", the header.
set(ROWS
  "msgprobe|ok|common/console.h"
  "msgprobe|ok|msgprobe/params/arg_param.h"
  "msgprobe|ok|cmqc.h"
  "msgprobe|refused|qmgr/wire/frame.h"
  "msgprobe|refused|qmgr/client/client.h"
  "msgprobe|refused|qmgr/engine/engine.h"
  "msgprobe|refused|tests/support/qm_fixture.h"
  "admprobe|ok|admprobe/exec/cmd_execute.h"
  "admprobe|ok|common/console.h"
  "admprobe|ok|cmqbc.h"
  "admprobe|refused|msgprobe/params/arg_param.h"
  "admprobe|refused|qmgr/client/client.h"
  "admprobe|refused|qmgr/wire/frame.h"
  "mqcommon|ok|common/console.h"
  "mqcommon|refused|msgprobe/params/arg_param.h"
  "mqcommon|refused|qmgr/wire/frame.h"
  "qmclient_objs|ok|qmgr/client/client.h"
  "qmclient_objs|ok|qmgr/wire/frame.h"
  "qmclient_objs|refused|qmgr/engine/engine.h"
  "qmclient_objs|refused|qmgr/server/server.h"
  "qmclient_objs|refused|common/console.h"
  "qmserver|ok|qmgr/server/server.h"
  "qmserver|ok|qmgr/engine/engine.h"
  "qmserver|refused|qmgr/client/client.h"
  "qmserver|refused|qmgr/ctl/ctl.h"
  "qmgrctl|ok|qmgr/ctl/ctl.h"
  "qmgrctl|refused|qmgr/server/server.h"
  "qmgrctl|refused|qmgr/client/client.h"
  "qmengine|ok|qmgr/wire/props_codec.h"
  "qmengine|refused|qmgr/server/server.h"
  "qmengine|refused|qmgr/client/client.h"
)

file(MAKE_DIRECTORY ${WORK})
set(failures 0)
set(n 0)
foreach(row ${ROWS})
  string(REPLACE "|" ";" f "${row}")
  list(GET f 0 target)
  list(GET f 1 expect)
  list(GET f 2 header)
  if(NOT DEFINED INC_${target})
    message(SEND_ERROR "no include directories given for ${target}")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()
  string(REPLACE "|" ";" dirs "${INC_${target}}")
  set(flags)
  foreach(d ${dirs})
    list(APPEND flags "-I${d}")
  endforeach()
  math(EXPR n "${n} + 1")
  set(probe ${WORK}/probe_${n}.cpp)
  file(WRITE ${probe} "#include \"${header}\"\n")
  execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only ${flags} ${probe}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(FIND "${err}" "${header}: No such file or directory" missing)
  if(expect STREQUAL "ok" AND NOT rc EQUAL 0)
    message(SEND_ERROR "${target} should find ${header}, but:\n${err}")
    math(EXPR failures "${failures} + 1")
  elseif(expect STREQUAL "refused" AND (rc EQUAL 0 OR missing EQUAL -1))
    message(SEND_ERROR "${target} must not reach ${header}, but it compiled (or failed otherwise):\n${err}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of ${n} include probes did not hold")
endif()
message(STATUS "${n} include probes held")
