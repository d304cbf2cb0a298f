# The source files of every library and program, listed by folder. Both the project build and
# the fuzz build (tests/fuzz) take their sources from here, so a file is added in one place.
# A new .cpp file is added to its folder's list; the configure step fails when a folder holds
# a .cpp file that no list names (mq_check_source_lists below), so none is left unbuilt.

set(MQ_SOURCES_common
  common/byte_order.cpp
  common/console.cpp
  common/log_stamp.cpp
  common/text_utils.cpp
  common/timing.cpp
)
set(MQ_SOURCES_msgprobe_params
  msgprobe/params/api_names.cpp
  msgprobe/params/arg_param.cpp
  msgprobe/params/const_args.cpp
  msgprobe/params/const_tables.cpp
  msgprobe/params/getargparam.cpp
  msgprobe/params/mode_select.cpp
  msgprobe/params/options_fields.cpp
  msgprobe/params/options_program.cpp
  msgprobe/params/print_verbose.cpp
  msgprobe/params/usage.cpp
  msgprobe/params/value_grammar.cpp
)
set(MQ_SOURCES_msgprobe_driver
  msgprobe/driver/block_reconcile.cpp
  msgprobe/driver/msgprobe_main.cpp
  msgprobe/driver/parse_result.cpp
  msgprobe/driver/qmgr_list.cpp
  msgprobe/driver/run_driver.cpp
  msgprobe/driver/start_file.cpp
  msgprobe/driver/threads.cpp
  msgprobe/driver/tns_hooks.cpp
)
set(MQ_SOURCES_msgprobe_mqi
  msgprobe/mqi/conn_setup.cpp
  msgprobe/mqi/dist_list.cpp
  msgprobe/mqi/event_handler.cpp
  msgprobe/mqi/mqi_attr.cpp
  msgprobe/mqi/mqi_conn.cpp
  msgprobe/mqi/mqi_open.cpp
  msgprobe/mqi/mqi_props.cpp
  msgprobe/mqi/mqi_put_get.cpp
  msgprobe/mqi/mqi_trace.cpp
  msgprobe/mqi/mqi_uow.cpp
)
set(MQ_SOURCES_msgprobe_send
  msgprobe/send/end_of_work.cpp
  msgprobe/send/msg_props.cpp
  msgprobe/send/put_cmdline.cpp
  msgprobe/send/put_file.cpp
  msgprobe/send/rfh2.cpp
  msgprobe/send/segmentation.cpp
)
set(MQ_SOURCES_msgprobe_receive
  msgprobe/receive/attr_inquire.cpp
  msgprobe/receive/attr_set.cpp
  msgprobe/receive/attr_tables.cpp
  msgprobe/receive/file_name.cpp
  msgprobe/receive/queue2queue.cpp
  msgprobe/receive/receive_get.cpp
  msgprobe/receive/relay_io.cpp
  msgprobe/receive/save_file.cpp
  msgprobe/receive/send_receive.cpp
)
set(MQ_SOURCES_msgprobe_display
  msgprobe/display/display_data.cpp
  msgprobe/display/display_dump.cpp
  msgprobe/display/display_headers.cpp
  msgprobe/display/display_locale.cpp
  msgprobe/display/display_md.cpp
  msgprobe/display/display_pcf.cpp
)
set(MQ_SOURCES_msgprobe_pcf
  msgprobe/pcf/pcf_file.cpp
  msgprobe/pcf/pcf_put.cpp
)
set(MQ_SOURCES_admprobe_front
  admprobe/front/admprobe_main.cpp
  admprobe/front/app_param.cpp
  admprobe/front/getargparam.cpp
  admprobe/front/run_driver.cpp
  admprobe/front/usage.cpp
)
set(MQ_SOURCES_admprobe_exec
  admprobe/exec/cmd_execute.cpp
  admprobe/exec/exec_mqsc.cpp
  admprobe/exec/mqai_calls.cpp
  admprobe/exec/resp_tables.cpp
  admprobe/exec/response.cpp
)
set(MQ_SOURCES_qmgr_wire
  qmgr/wire/ccsid.cpp
  qmgr/wire/conname.cpp
  qmgr/wire/ctl_request.cpp
  qmgr/wire/frame.cpp
  qmgr/wire/paths.cpp
  qmgr/wire/pcf.cpp
  qmgr/wire/props_codec.cpp
  qmgr/wire/requests.cpp
  qmgr/wire/rfh2_codec.cpp
  qmgr/wire/shm_ring.cpp
  qmgr/wire/tcp.cpp
  qmgr/wire/tls.cpp
)
set(MQ_SOURCES_qmgr_engine
  qmgr/engine/auth.cpp
  qmgr/engine/chlauth.cpp
  qmgr/engine/cmd_action.cpp
  qmgr/engine/cmd_chlauth.cpp
  qmgr/engine/cmd_define.cpp
  qmgr/engine/cmd_exec.cpp
  qmgr/engine/cmd_inquire.cpp
  qmgr/engine/cmd_live.cpp
  qmgr/engine/convert.cpp
  qmgr/engine/engine.cpp
  qmgr/engine/engine_mqsc_runtime.cpp
  qmgr/engine/engine_util.cpp
  qmgr/engine/headers.cpp
  qmgr/engine/inq.cpp
  qmgr/engine/handle_info.cpp
  qmgr/engine/message_get.cpp
  qmgr/engine/message_put.cpp
  qmgr/engine/mqsc_chlauth.cpp
  qmgr/engine/mqsc_commands.cpp
  qmgr/engine/mqsc_display.cpp
  qmgr/engine/mqsc_keywords.cpp
  qmgr/engine/mqsc_messages.cpp
  qmgr/engine/mqsc_parse.cpp
  qmgr/engine/mqsc_script.cpp
  qmgr/engine/msgstore.cpp
  qmgr/engine/object_defaults.cpp
  qmgr/engine/objects.cpp
  qmgr/engine/own_messages.cpp
  qmgr/engine/props.cpp
  qmgr/engine/queue_open.cpp
  qmgr/engine/queue_runtime.cpp
  qmgr/engine/uow.cpp
)
set(MQ_SOURCES_qmgr_server
  qmgr/server/chinit.cpp
  qmgr/server/cmdserver.cpp
  qmgr/server/dispatch.cpp
  qmgr/server/handlers_conn.cpp
  qmgr/server/handlers_ctl.cpp
  qmgr/server/handlers_inq.cpp
  qmgr/server/handlers_msg.cpp
  qmgr/server/hangup_watch.cpp
  qmgr/server/listener_tcp.cpp
  qmgr/server/listener_unix.cpp
  qmgr/server/log.cpp
  qmgr/server/mca_channels.cpp
  qmgr/server/mca_receiver.cpp
  qmgr/server/mca_sender.cpp
  qmgr/server/mca_sync.cpp
  qmgr/server/mca_tls.cpp
  qmgr/server/pidfile.cpp
  qmgr/server/qmgrd_main.cpp
  qmgr/server/services.cpp
  qmgr/server/session.cpp
  qmgr/server/session_shm.cpp
  qmgr/server/session_limits.cpp
  qmgr/server/signals.cpp
  qmgr/server/store_watch.cpp
  qmgr/server/tls_server.cpp
)
set(MQ_SOURCES_qmgr_client
  qmgr/client/callbacks.cpp
  qmgr/client/char_convert.cpp
  qmgr/client/client_ini.cpp
  qmgr/client/conn_table.cpp
  qmgr/client/mqai_bag.cpp
  qmgr/client/mqai_execute.cpp
  qmgr/client/mqai_pcf.cpp
  qmgr/client/mqi_conn.cpp
  qmgr/client/mqi_get.cpp
  qmgr/client/mqi_inq.cpp
  qmgr/client/mqi_open.cpp
  qmgr/client/mqi_put.cpp
  qmgr/client/mqi_sync.cpp
  qmgr/client/msg_handles.cpp
  qmgr/client/read_ahead.cpp
  qmgr/client/reconnect.cpp
  qmgr/client/route.cpp
  qmgr/client/transport_tcp.cpp
  qmgr/client/transport_unix.cpp
  qmgr/client/unsupported.cpp
  qmgr/client/validate.cpp
)
set(MQ_SOURCES_qmgr_ctl
  qmgr/ctl/ctl_cmdserver.cpp
  qmgr/ctl/ctl_common.cpp
  qmgr/ctl/ctl_create.cpp
  qmgr/ctl/ctl_delete.cpp
  qmgr/ctl/ctl_main.cpp
  qmgr/ctl/ctl_mqsc.cpp
  qmgr/ctl/ctl_passwd.cpp
  qmgr/ctl/ctl_password.cpp
  qmgr/ctl/ctl_salvage.cpp
  qmgr/ctl/ctl_start.cpp
  qmgr/ctl/ctl_status.cpp
  qmgr/ctl/ctl_stop.cpp
  qmgr/ctl/ctl_usage.cpp
)

# Every folder with a list, for the check.
set(MQ_SOURCE_FOLDERS common msgprobe/params msgprobe/driver msgprobe/mqi msgprobe/send msgprobe/receive msgprobe/display msgprobe/pcf admprobe/front admprobe/exec qmgr/wire qmgr/engine qmgr/server qmgr/client qmgr/ctl)

# mq_sources(<out> <folder>... [EXCLUDE <file>...]): the listed sources of the folders, as full
# paths below root, without the files named after EXCLUDE (a program's main, say).
function(mq_sources out root)
  cmake_parse_arguments(S "" "" "EXCLUDE" ${ARGN})
  set(all)
  foreach(dir ${S_UNPARSED_ARGUMENTS})
    string(REPLACE "/" "_" var "MQ_SOURCES_${dir}")
    if(NOT DEFINED ${var})
      message(FATAL_ERROR "no source list for folder ${dir} (cmake/SourceLists.cmake)")
    endif()
    foreach(f ${${var}})
      list(FIND S_EXCLUDE ${f} skip)
      if(skip EQUAL -1)
        list(APPEND all ${root}/${f})
      endif()
    endforeach()
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# Fails the configure step when a folder holds a .cpp file its list does not name, or a list
# names a file that is not there.
function(mq_check_source_lists root)
  foreach(dir ${MQ_SOURCE_FOLDERS})
    string(REPLACE "/" "_" var "MQ_SOURCES_${dir}")
    file(GLOB present RELATIVE ${root} ${root}/${dir}/*.cpp)
    foreach(f ${present})
      list(FIND ${var} ${f} at)
      if(at EQUAL -1)
        message(FATAL_ERROR "${f} is not in the source list of ${dir} (cmake/SourceLists.cmake)")
      endif()
    endforeach()
    foreach(f ${${var}})
      if(NOT EXISTS ${root}/${f})
        message(FATAL_ERROR "${f} is listed in cmake/SourceLists.cmake but does not exist")
      endif()
    endforeach()
  endforeach()
endfunction()
