// The end-of-work rule of the put and get workers: commit or back out the worker's own unit of
// work once its messages are put or got.
#include "msgprobe/send/end_of_work.h"

#include "msgprobe/mqi/mqi_calls.h"

int owns_unit_of_work(const ArgParam *block, int commitFlag)
{
    if (!block->syncpoint || commitFlag == 0)
        return 0;
    // Threads sharing one connection: the run driver ends the unit of work after the join.
    // Threads with their own connections (-ni) each end their own, whatever -nt says.
    if (block->threadCount != 0 && block->connThreadCount == 0)
        return 0;
    return 1;
}

int EndOfWork(ArgParam *block, MQHCONN hconn, int commitFlag, int result)
{
    if (!owns_unit_of_work(block, commitFlag))
        return result;
    int backOut = (result > 0 && result != MQI_NO_MSG) || block->forceBackout;
    int status = backOut ? MQSeriesBack(hconn, block) : MQSeriesCommit(hconn, block);
    return status != 0 ? 1 : result;
}
