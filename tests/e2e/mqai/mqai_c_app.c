/* A C program written to IBM's published MQAI: builds an inquiry in an administration bag,
 * sends it with mqExecute, and sends a bag through a queue with mqPutBag and mqGetBag.
 * Prints one line per call with its completion and reason codes.
 *
 *   mqai_c_app QMGR QUEUE
 */
#include <cmqbc.h>
#include <cmqc.h>

#include <stdio.h>
#include <string.h>

/* Takes one connection through two bag exercises, an administration inquiry and then a put and get
   of a user bag, and ends with the exit status held in this flag. Calls reported through show set
   it on failure, while calls printed directly or not reported leave it alone. A wrong argument
   count ends with 2 and a failed connect with 1. */
static int g_failed;

static void show(const char* call, MQLONG cc, MQLONG rc)
{
    printf("%s cc=%d rc=%d\n", call, (int)cc, (int)rc);
    if (cc == MQCC_FAILED)
        g_failed = 1;
}

int main(int argc, char** argv)
{
    MQCHAR48 qm;
    MQHCONN hconn = MQHC_UNUSABLE_HCONN;
    MQHBAG admin = MQHB_UNUSABLE_HBAG, resp = MQHB_UNUSABLE_HBAG, data = MQHB_UNUSABLE_HBAG;
    MQLONG cc, rc, count = -1, length = 0;
    MQOD od = {MQOD_DEFAULT};
    MQMD md = {MQMD_DEFAULT};
    MQPMO pmo = {MQPMO_DEFAULT};
    MQGMO gmo = {MQGMO_DEFAULT};
    MQHOBJ hobj = MQHO_UNUSABLE_HOBJ;
    char text[64];

    if (argc != 3)
        return 2;
    memset(qm, 0, sizeof qm);
    strncpy(qm, argv[1], sizeof qm - 1);
    MQCONN(qm, &hconn, &cc, &rc);
    show("MQCONN", cc, rc);
    if (cc == MQCC_FAILED)
        return 1;

    mqCreateBag(MQCBO_ADMIN_BAG, &admin, &cc, &rc);
    show("mqCreateBag", cc, rc);
    mqCreateBag(MQCBO_ADMIN_BAG, &resp, &cc, &rc);
    mqAddString(admin, MQCA_Q_NAME, MQBL_NULL_TERMINATED, "*", &cc, &rc);
    show("mqAddString", cc, rc);
    mqAddInquiry(admin, MQIA_CURRENT_Q_DEPTH, &cc, &rc);
    show("mqAddInquiry", cc, rc);
    /* MQHB_NONE and MQHO_NONE select the defaults: no option bag, the standard command queue and a
       temporary reply queue. The result bypasses show, so a failure here leaves the exit status
       unchanged. */
    mqExecute(hconn, MQCMD_INQUIRE_Q, MQHB_NONE, admin, resp, MQHO_NONE, MQHO_NONE, &cc, &rc);
    printf("mqExecute cc=%d rc=%d\n", (int)cc, (int)rc);  /* no command server runs here */
    mqCountItems(resp, MQHA_BAG_HANDLE, &count, &cc, &rc);
    printf("mqCountItems cc=%d rc=%d count=%d\n", (int)cc, (int)rc, (int)count);

    /* Copies at most the field's 48 bytes and no terminator, since a full-length name fills the
       field. */
    memcpy(od.ObjectName, argv[2], strlen(argv[2]) < sizeof od.ObjectName ? strlen(argv[2]) : sizeof od.ObjectName);
    MQOPEN(hconn, &od, MQOO_OUTPUT | MQOO_INPUT_AS_Q_DEF, &hobj, &cc, &rc);
    show("MQOPEN", cc, rc);
    mqCreateBag(MQCBO_USER_BAG, &data, &cc, &rc);
    mqAddString(data, 3001, MQBL_NULL_TERMINATED, "through a queue", &cc, &rc);
    mqAddInteger(data, 1, 42, &cc, &rc);
    memcpy(md.Format, MQFMT_PCF, MQ_FORMAT_LENGTH);
    mqPutBag(hconn, hobj, &md, &pmo, data, &cc, &rc);
    show("mqPutBag", cc, rc);
    mqClearBag(data, &cc, &rc);
    {
        /* The put writes the message's identifiers into md, and a get selects by them. A default
           descriptor takes the next message whatever its identifiers. */
        MQMD fresh = {MQMD_DEFAULT};
        md = fresh;
    }
    mqGetBag(hconn, hobj, &md, &gmo, data, &cc, &rc);
    show("mqGetBag", cc, rc);
    /* The 63-byte limit leaves one byte of text for the null that mqTrim writes after dropping the
       padding blanks. */
    mqInquireString(data, 3001, MQIND_NONE, sizeof text - 1, text, &length, NULL, &cc, &rc);
    mqTrim(sizeof text - 1, text, text, &cc, &rc);
    mqInquireInteger(data, 1, MQIND_NONE, &count, &cc, &rc);
    printf("read back: \"%s\" %d\n", text, (int)count);

    mqDeleteBag(&admin, &cc, &rc);
    mqDeleteBag(&resp, &cc, &rc);
    mqDeleteBag(&data, &cc, &rc);
    show("mqDeleteBag", cc, rc);
    MQCLOSE(hconn, &hobj, MQCO_NONE, &cc, &rc);
    MQDISC(&hconn, &cc, &rc);
    show("MQDISC", cc, rc);
    return g_failed;
}
