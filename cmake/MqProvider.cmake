# Chooses the MQI provider the two tools link.
#   standin: the stand-in queue manager's client library (qmgr/client), for both tools.
#   ibm:     IBM MQ's own libraries: msgprobe links libmqic_r (client bindings),
#            admprobe links libmqm_r (server bindings), from ${MQ_INSTALL}/lib64.
# The tools' sources are the same in both builds; only these two interface targets differ.
add_library(mq_client_provider INTERFACE)
add_library(mq_server_provider INTERFACE)
target_link_libraries(mq_client_provider INTERFACE mqplatform)
target_link_libraries(mq_server_provider INTERFACE mqplatform)

if(MQ_PROVIDER STREQUAL "standin")
  target_link_libraries(mq_client_provider INTERFACE qmgrclient)
  target_link_libraries(mq_server_provider INTERFACE qmgrclient)
elseif(MQ_PROVIDER STREQUAL "ibm")
  find_library(MQ_LIB_MQIC_R NAMES mqic_r PATHS ${MQ_INSTALL}/lib64 ${MQ_INSTALL}/lib NO_DEFAULT_PATH)
  find_library(MQ_LIB_MQM_R NAMES mqm_r PATHS ${MQ_INSTALL}/lib64 ${MQ_INSTALL}/lib NO_DEFAULT_PATH)
  if(NOT MQ_LIB_MQIC_R OR NOT MQ_LIB_MQM_R)
    message(FATAL_ERROR
      "MQ_PROVIDER=ibm: IBM MQ's libraries libmqic_r.so and libmqm_r.so were not found under "
      "${MQ_INSTALL}/lib64. Install the IBM MQ client and server packages, or point MQ_INSTALL "
      "at the installation directory (for example -DMQ_INSTALL=/opt/mqm).")
  endif()
  target_link_libraries(mq_client_provider INTERFACE ${MQ_LIB_MQIC_R} Threads::Threads)
  target_link_libraries(mq_server_provider INTERFACE ${MQ_LIB_MQM_R} Threads::Threads)
  set(CMAKE_BUILD_RPATH "${CMAKE_BUILD_RPATH};${MQ_INSTALL}/lib64")
else()
  message(FATAL_ERROR "MQ_PROVIDER must be 'standin' or 'ibm', not '${MQ_PROVIDER}'")
endif()
