// Connection texts of client bindings: connection name lists, local addresses, MQSERVER and
// the CHANNELS stanza of a client configuration file.
#include "qmgr/wire/conname.h"

#include <cmqxc.h>
#include <gtest/gtest.h>

namespace {

struct ConnameCase {
    const char* text;
    int status;
    std::vector<WireHostPort> hosts;
};

TEST(WireConname, ListsParseInOrder)
{
    // A missing port becomes 1414, and ports run from 1 to 65535. Blanks around a name or an entry
    // are dropped, but a blank inside a name is refused. Square brackets around an IPv6 address
    // are removed, and without them its colons are still part of the host. An empty entry, as
    // after a trailing comma, refuses the whole list.
    const ConnameCase cases[] = {
        {"localhost(1415)", 0, {{"localhost", 1415}}},
        {"host", 0, {{"host", 1414}}},
        {" a(1) , b(2),c ", 0, {{"a", 1}, {"b", 2}, {"c", 1414}}},
        {"127.0.0.1(65535)", 0, {{"127.0.0.1", 65535}}},
        {"[::1](1414)", 0, {{"::1", 1414}}},
        {"fe80::1(99)", 0, {{"fe80::1", 99}}},
        {"", 1, {}},
        {"a(1),", 1, {}},
        {"a(0)", 1, {}},
        {"a(65536)", 1, {}},
        {"a(x)", 1, {}},
        {"(1414)", 1, {}},
        {"a b(1)", 1, {}},
        {"a(1", 1, {}},
    };
    for (const ConnameCase& c : cases) {
        std::vector<WireHostPort> out;
        EXPECT_EQ(wire_parse_conname_list(c.text, &out), c.status) << c.text;
        // For a refused text the test makes no demand on what is left in the list.
        if (c.status != 0)
            continue;
        // Fatal, so that the loop below does not index past the expected hosts when too many come
        // back.
        ASSERT_EQ(out.size(), c.hosts.size()) << c.text;
        for (size_t i = 0; i < out.size(); i++) {
            EXPECT_EQ(out[i].host, c.hosts[i].host) << c.text;
            EXPECT_EQ(out[i].port, c.hosts[i].port) << c.text;
        }
    }
}

TEST(WireConname, LocalAddresses)
{
    struct Case {
        const char* text;
        int status;
        const char* host;
        // A single port sets both ends of the range, so "(2000)" means 2000 to 2000; 0 and 0 mean
        // that no port was given. A range whose low end is above its high end is refused.
        int low, high;
    } cases[] = {
        {"", 0, "", 0, 0},
        {"127.0.0.1", 0, "127.0.0.1", 0, 0},
        {"127.0.0.1(2000)", 0, "127.0.0.1", 2000, 2000},
        {"(2000,2010)", 0, "", 2000, 2010},
        {"(2010,2000)", 1, "", 0, 0},
        {"h(0)", 1, "", 0, 0},
        {"h(1,x)", 1, "", 0, 0},
    };
    for (const Case& c : cases) {
        WireLocalAddress la;
        EXPECT_EQ(wire_parse_local_address(c.text, &la), c.status) << c.text;
        if (c.status != 0)
            continue;
        EXPECT_EQ(la.host, c.host) << c.text;
        EXPECT_EQ(la.lowPort, c.low) << c.text;
        EXPECT_EQ(la.highPort, c.high) << c.text;
    }
}

TEST(WireConname, Mqserver)
{
    // The text is channel, transport and connection name, split at slashes. TCP is the one
    // transport accepted here, in either case, and the connection name may be a list. None of the
    // parts may be empty. The last channel name has 21 characters, one more than MQ allows.
    struct Case {
        const char* text;
        int status;
        const char* channel;
        const char* conname;
    } cases[] = {
        {"SYSTEM.DEF.SVRCONN/TCP/host(1414)", 0, "SYSTEM.DEF.SVRCONN", "host(1414)"},
        {"APP/tcp/a(1),b(2)", 0, "APP", "a(1),b(2)"},
        {"APP/LU62/host", 1, "", ""},
        {"APP/TCP/", 1, "", ""},
        {"/TCP/host", 1, "", ""},
        {"APP/TCP", 1, "", ""},
        {"A23456789012345678901/TCP/host", 1, "", ""},
    };
    for (const Case& c : cases) {
        std::string channel, conname;
        EXPECT_EQ(wire_parse_mqserver(c.text, &channel, &conname), c.status) << c.text;
        if (c.status == 0) {
            EXPECT_EQ(channel, c.channel);
            EXPECT_EQ(conname, c.conname);
        }
    }
}

TEST(WireConname, ClientIniChannelsStanza)
{
    // The same object is parsed into twice, so the second half also shows that earlier values do
    // not survive.
    WireClientIni ini;
    wire_parse_client_ini("# client file\nTCP:\n  DefRecon=NO\nCHANNELS:\n  DefRecon = qmgr\n"
                          "  ReconDelay=(100,20)(500)\n  MQReconnectTimeout=30 ; seconds\n",
                          &ini);
    // The NO under the TCP stanza must not count, as it is the CHANNELS stanza that is read. The
    // keyword matches in lower case and with blanks around the equals sign.
    EXPECT_EQ(ini.defRecon, MQRCN_Q_MGR);
    ASSERT_EQ(ini.reconDelay.size(), 2u);
    EXPECT_EQ(ini.reconDelay[0].delayMs, 100);
    EXPECT_EQ(ini.reconDelay[0].randMs, 20);
    EXPECT_EQ(ini.reconDelay[1].delayMs, 500);
    // A pair with one number, "(500)", has no random part, so it reads as 0.
    EXPECT_EQ(ini.reconDelay[1].randMs, 0);
    // The text after the semicolon is a comment and does not spoil the number.
    EXPECT_EQ(ini.reconnectTimeout, 30);
    // Values that do not parse leave the defaults.
    wire_parse_client_ini("CHANNELS:\nDefRecon=MAYBE\nReconDelay=(x)\nMQReconnectTimeout=-1\n", &ini);
    // The first parse left MQRCN_Q_MGR, two delays and 30 here. Getting -1, an empty list and -1
    // shows that each parse resets the values first.
    EXPECT_EQ(ini.defRecon, -1);
    EXPECT_TRUE(ini.reconDelay.empty());
    EXPECT_EQ(ini.reconnectTimeout, -1);
    std::vector<WireReconDelay> d = wire_default_recon_delay();
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].delayMs, 1000);
    EXPECT_EQ(d[2].randMs, 1000);
}

}  // namespace
