// A queue manager in a temporary directory for the engine's unit tests: its object store with
// the default objects, the running engine, and short helpers for the MQI calls.
#pragma once

#include "qmgr/engine/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

// Copies text into a fixed field, NUL-filling the rest (as a C initializer leaves it).
inline void SetField(char* dst, size_t n, const std::string& s)
{
    memset(dst, 0, n);
    memcpy(dst, s.data(), s.size() < n ? s.size() : n);
}

class EngineTest : public ::testing::Test {
public:
    std::string dir, db;
    QmObjectStore* store = nullptr;
    QeManager* mgr = nullptr;
    QeConn* conn = nullptr;

    void SetUp() override
    {
        std::string tmpl = ::testing::TempDir() + "qe_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        db = dir + "/qmgr.db";
        std::string err;
        ASSERT_EQ(qmobj_open(db, 1, &store, &err), 0) << err;
        QmCreateOptions opts;
        opts.qmName = "QM1";
        ASSERT_EQ(qmobj_create_defaults(store, opts, &err), 0) << err;
        Start();
        conn = Connect();
    }

    void TearDown() override
    {
        if (conn) qe_disconnect(conn, 1);
        conn = nullptr;
        Stop();
        if (store) qmobj_close(store);
        std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << dir;
    }

    void Start()
    {
        std::string err;
        ASSERT_EQ(qe_start("QM1", store, db, &mgr, &err), 0) << err;
    }

    // Stops the engine; the test's own connection is lost (backed out) first.
    void Stop()
    {
        if (conn) qe_disconnect(conn, 0);
        if (mgr) qe_stop(mgr);
        mgr = nullptr;
        conn = nullptr;
    }

    // Stops and starts the engine over the same store (connections are lost).
    void Restart()
    {
        Stop();
        Start();
        conn = Connect();
    }

    QeConn* Connect(const std::string& appl = "engine_test")
    {
        QeConnInfo info;
        info.applName = appl;
        info.userId = "tester";
        info.pid = 42;
        info.tid = 1;
        MQLONG cc, rc;
        QeConn* c = qe_connect(mgr, info, &cc, &rc);
        EXPECT_EQ(cc, MQCC_OK);
        return c;
    }

    // Defines a queue of the given type with integer and character attributes.
    void Define(const std::string& name, MQLONG qtype,
                std::vector<std::pair<MQLONG, MQLONG>> ints = {},
                std::vector<std::pair<MQLONG, std::string>> strs = {})
    {
        QmObject o;
        qmobj_defaults(MQOT_Q, qtype, &o);
        o.type = MQOT_Q;
        o.name = name;
        o.ints[MQIA_Q_TYPE] = qtype;
        for (auto& kv : ints) o.ints[kv.first] = kv.second;
        for (auto& kv : strs) o.strs[kv.first] = kv.second;
        std::string err;
        ASSERT_EQ(qmobj_put(store, o, &err), 0) << err;
    }

    MQHOBJ Open(const std::string& name, MQLONG options, MQLONG* rcOut = nullptr,
                QeConn* c = nullptr, MQLONG objType = MQOT_Q)
    {
        MQOD od = {MQOD_DEFAULT};
        od.Version = MQOD_VERSION_4;
        od.ObjectType = objType;
        SetField(od.ObjectName, sizeof(od.ObjectName), name.c_str());
        MQHOBJ h = MQHO_UNUSABLE_HOBJ;
        MQLONG cc, rc;
        qe_open(c ? c : conn, &od, options, nullptr, nullptr, &h, &cc, &rc);
        if (rcOut)
            *rcOut = rc;
        else
            EXPECT_EQ(rc, MQRC_NONE) << "open " << name;
        lastOd = od;
        return h;
    }

    void Close(MQHOBJ h, QeConn* c = nullptr)
    {
        MQLONG cc, rc;
        qe_close(c ? c : conn, &h, MQCO_NONE, &cc, &rc);
        EXPECT_EQ(rc, MQRC_NONE);
    }

    // Puts text with a version-2 descriptor; returns the reason.
    MQLONG Put(MQHOBJ h, const std::string& text, MQMD* mdInOut = nullptr, MQLONG pmoOptions = 0,
               QeConn* c = nullptr, const WireProps* props = nullptr)
    {
        MQMD md = {MQMD_DEFAULT};
        md.Version = MQMD_VERSION_2;
        if (mdInOut) md = *mdInOut;
        MQPMO pmo = {MQPMO_DEFAULT};
        pmo.Version = MQPMO_VERSION_3;
        pmo.Options = pmoOptions;
        MQLONG cc, rc;
        qe_put(c ? c : conn, h, &md, &pmo, {(const uint8_t*)text.data(), text.size()}, props,
               nullptr, nullptr, &cc, &rc);
        if (mdInOut) *mdInOut = md;
        lastPmo = pmo;
        return rc;
    }

    // Gets into text with a version-2 descriptor; returns the reason.
    MQLONG Get(MQHOBJ h, std::string* text, MQMD* mdInOut = nullptr, MQLONG gmoOptions = 0,
               MQLONG bufLen = 65536, QeConn* c = nullptr, MQGMO* gmoInOut = nullptr,
               WireProps* props = nullptr)
    {
        MQMD md = {MQMD_DEFAULT};
        md.Version = MQMD_VERSION_2;
        if (mdInOut) md = *mdInOut;
        MQGMO gmo = {MQGMO_DEFAULT};
        gmo.Version = MQGMO_VERSION_4;
        if (gmoInOut) gmo = *gmoInOut;
        gmo.Options |= gmoOptions;
        std::vector<uint8_t> data;
        MQLONG len = 0, cc, rc;
        qe_get(c ? c : conn, h, &md, &gmo, bufLen, &data, &len, props, &cc, &rc);
        if (text) text->assign(data.begin(), data.end());
        if (mdInOut) *mdInOut = md;
        if (gmoInOut) *gmoInOut = gmo;
        lastLen = len;
        lastCc = cc;
        return rc;
    }

    MQLONG Depth(const std::string& q) { return qe_queue_depth(mgr, q); }

    // Results of the last call made by this thread.
    static inline thread_local MQOD lastOd;
    static inline thread_local MQPMO lastPmo;
    static inline thread_local MQLONG lastLen = 0, lastCc = 0;
};

// The text of a fixed character field without its blank padding.
inline std::string Field(const char* p, size_t n)
{
    std::string s(p, strnlen(p, n));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
