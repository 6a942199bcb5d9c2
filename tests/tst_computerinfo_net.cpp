// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testharness.h"

#include "probeclient.h"

#include <QDir>
#include <QTemporaryDir>

// IP and MAC address in a private network namespace per case: veth pairs with fixed
// indices and hardware addresses, documentation addresses only, no traffic.
class TestComputerInfoNet : public QObject
{
    Q_OBJECT

    QTemporaryDir m_files;
    // Counts up with each case that runs, so that each gets a home directory of its own below
    // m_files.
    int m_serial = 0;

private Q_SLOTS:
    // Tries out whether a network namespace can be made at all. Where plain --net is refused, -Urn
    // adds a user namespace with the caller mapped to root, which can work without privileges. The
    // second run overwrites rc, so one success is enough.
    void initTestCase()
    {
        int rc = -1;
        BrivonTest::runChild(
            QStringLiteral("unshare"), { QStringLiteral("--net"), QStringLiteral("true") }, &rc);
        if (rc != 0)
            BrivonTest::runChild(
                QStringLiteral("unshare"), { QStringLiteral("-Urn"), QStringLiteral("true") }, &rc);
        m_netnsAvailable = rc == 0;
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("mac"); // "<uuid>": the machine UUID

        // Ends in "&& " so that each case can append its own commands. With addrgenmode none the
        // kernel adds no link-local IPv6 address, which would otherwise give an interface an
        // address the case didn't set.
        const QString pair = QStringLiteral(
            "ip link add va index 20 address 02:00:5e:00:53:01 type veth peer name vb index 21 "
            "address 02:00:5e:00:53:02 && ip link set va addrgenmode none && ip link set vb "
            "addrgenmode none && ");
        QTest::newRow("loopback only") << "ip link set lo up"
                                       << "0.0.0.0"
                                       << "<uuid>";
        // The kernel shows va UP with NO-CARRIER; Qt 5.15 reports such an interface
        // neither up nor running, and a dormant one likewise.
        QTest::newRow("up but not running") << pair
                + "ip addr add 192.0.2.10/24 dev va && ip link set lo up && "
                  "ip link set va up"
                                            << "0.0.0.0"
                                            << "<uuid>";
        // The two answers come from different interfaces: the MAC address from va, the first one
        // running, and the IP address from vb, the first running one that has an address.
        QTest::newRow("running without address: passed over for the IP only")
            << pair + "ip addr add 192.0.2.20/24 dev vb && ip link set va up && ip link set vb up"
            << "192.0.2.20"
            << "02:00:5E:00:53:01";
        QTest::newRow("running with an address") << pair
                + "ip addr add 192.0.2.30/24 dev va && ip addr add 192.0.2.31/24 dev vb && ip link "
                  "set va up && "
                  "ip link set vb up"
                                                 << "192.0.2.30"
                                                 << "02:00:5E:00:53:01";
        // A dormant interface is passed over for both answers, although va has an address and the
        // lower index.
        QTest::newRow("dormant first, running second") << pair
                + "ip addr add 192.0.2.60/24 dev va && ip addr add 192.0.2.61/24 dev vb && "
                  "ip link set va mode dormant && ip link set va up && ip link set vb up"
                                                       << "192.0.2.61"
                                                       << "02:00:5E:00:53:02";
        // An IPv6 address counts like any other. nodad leaves out duplicate address detection, so
        // the address is usable at once.
        QTest::newRow("IPv6 address first") << pair
                + "ip addr add 2001:db8::5/64 dev va nodad && ip addr add 192.0.2.40/24 dev vb && "
                  "ip link set va up && ip link set vb up"
                                            << "2001:db8::5"
                                            << "02:00:5E:00:53:01";
    }
    void addresses()
    {
        if (!m_netnsAvailable)
            BRIVON_SKIP_FOR_WANT_OF(
                QStringLiteral("no private network namespace here (unshare --net failed)"));
        QFETCH(QString, setup);
        QFETCH(QString, ip);
        QFETCH(QString, mac);
        const QString home = m_files.filePath(QString::number(++m_serial));
        QDir().mkpath(home);
        // The results come back in the order of the requests: 0 and 2 are IP addresses, 1 and 3
        // MAC addresses, 4 the UUID. In the shell command, the last "sh" becomes $0 and what
        // follows it becomes "$@", which is started only if the setup succeeded.
        const ProbeClient::Result r = ProbeClient::runInNamespace(
            { QStringLiteral("--put"), QStringLiteral("/opt/brivon/usr/bin/hoistrun"),
                ProbeClient::hoistrunStandIn() },
            { QStringLiteral("ip:0"), QStringLiteral("mac:0"), QStringLiteral("ip:7"),
                QStringLiteral("mac:-1"), QStringLiteral("cachedUuid") },
            { QStringLiteral("HOME=") + home },
            { QStringLiteral("unshare"), QStringLiteral("--net"), QStringLiteral("sh"),
                QStringLiteral("-c"), setup + QStringLiteral(" && exec \"$@\""),
                QStringLiteral("sh") });
        PROBE_REQUIRE(r);
        QCOMPARE(r.text(0), ip);
        // The UUID isn't known beforehand, so the expected value is taken from the same run.
        if (mac == QLatin1String("<uuid>"))
            mac = r.text(4);
        QCOMPARE(r.text(1), mac);
        // The integer argument changes nothing.
        QCOMPARE(r.text(2), r.text(0));
        QCOMPARE(r.text(3), r.text(1));
    }

private:
    // Set once by initTestCase() and read by each case, which is skipped while this is false.
    bool m_netnsAvailable = false;
};

BRIVON_TEST_MAIN(TestComputerInfoNet)
#include "tst_computerinfo_net.moc"
