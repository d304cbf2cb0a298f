// The entry points of msgprobe's run modes, as the mode selection returns them.
#pragma once

#include "msgprobe/params/arg_param.h"

// Single-block modes: (block, connection handle) -> status.
int PutFromCmdLine(ArgParam *block, MQHCONN hconn);
int PutFromFile(ArgParam *block, MQHCONN hconn);
int PutFromDir(ArgParam *block, MQHCONN hconn);
int PutFromPcfDef(ArgParam *block, MQHCONN hconn);
int GetToFile(ArgParam *block, MQHCONN hconn);
int GetToDir(ArgParam *block, MQHCONN hconn);
int GetMQMessage(ArgParam *block, MQHCONN hconn);
int CallMQSET(ArgParam *block, MQHCONN hconn);
int CallMQINQ(ArgParam *block, MQHCONN hconn);

// Two-block modes: (primary block, connection handle, secondary block) -> status.
int Queue2Queue(ArgParam *primary, MQHCONN hconn, ArgParam *secondary);
int SendReceive(ArgParam *primary, MQHCONN hconn, ArgParam *secondary);
