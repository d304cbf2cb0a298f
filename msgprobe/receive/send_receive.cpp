// Send and receive: request and reply exchanges over one connection. Each exchange restores
// both blocks, puts (and under syncpoint commits) the request with the primary block, then gets
// the reply with the secondary block, matched by CorrelId with -mc.
#include <cstring>

#include "common/console.h"
#include "common/timing.h"
#include "msgprobe/mqi/mqi_calls.h"
#include "msgprobe/receive/queue2queue.h"
#include "msgprobe/receive/receive_get.h"
#include "msgprobe/receive/relay_io.h"
#include "msgprobe/send/put_cmdline.h"

int SendReceive(ArgParam *req, MQHCONN hcon, ArgParam *rep)
{
    MQLONG exchanges = req->msgCount;
    req->msgCount = 1;
    rep->msgCount = 1;
    rep->queueName = req->inputQueue;

    int openedReq = 0;
    if (req->putHobj == 0) {
        if (MQSeriesQOpenForOutput(hcon, &req->putHobj, req) != 0)
            return 1;
        openedReq = 1;
    }
    int openedRep = 0;
    if (rep->getHobj == 0) {
        int rc = MQSeriesQOpenForInput(hcon, &rep->getHobj, rep);
        if (rc != 0) {
            if (openedReq)
                MQSeriesQClose(hcon, &req->putHobj, req);
            return rc;
        }
        openedRep = 1;
    }
    // The reply queue as the open resolved it (a dynamic queue's generated name).
    std::memcpy(req->md.ReplyToQ, rep->od.ObjectName, MQ_Q_NAME_LENGTH);

    RelaySource source;
    relay_source_init(&source);
    const ArgParam savedReq = *req;
    const ArgParam savedRep = *rep;
    int rc = 0;
    for (int k = 1;; k++) {
        *req = savedReq;
        *rep = savedRep;
        if (source.walk != nullptr)
            req->workState = source.walk;

        int exhausted = 0;
        if (req->messageText != nullptr || req->messageHex != nullptr)
            rc = PutFromCmdLine2(req, hcon, 1, k);
        else if (req->inputFile != nullptr || req->inputDir != nullptr)
            rc = relay_put_source(req, hcon, &source, "SendReceive", 1, k, &exhausted);
        if (rc < 0)
            rc = 1;
        if (rc != 0 || exhausted)
            break;

        if (rep->matchCorrelId)
            std::memcpy(rep->md.CorrelId, req->md.MsgId, sizeof rep->md.CorrelId);
        if (rep->outputFile != nullptr || rep->outputDir != nullptr) {
            int length = 0;
            rc = relay_save(rep, hcon, 1, k, nullptr, &length);
        } else {
            rc = GetMQMessage2(rep, hcon, k);
        }
        if (rc != 0)
            break;

        if (req->inputDir == nullptr && k >= exchanges)
            break;
        fflush2(stdout, req->flushEach);
        fflush2(stderr, req->flushEach);
        if (req->intervalMs != 0)
            sleep_millisecond(req, req->intervalMs);
    }

    // A handle is closed by whoever opened it: a queue the driver opened stays open for it.
    if (openedReq && MQSeriesQClose(hcon, &req->putHobj, req) != 0 && rc == 0)
        rc = 1;
    if (openedRep && MQSeriesQClose(hcon, &rep->getHobj, rep) != 0 && rc == 0)
        rc = 1;
    relay_source_close(&source);
    return rc;
}
