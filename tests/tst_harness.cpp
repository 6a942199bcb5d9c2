// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testharness.h"

#include <QDir>
#include <QFileInfo>

// Checks the test harness itself: the temporary HOME, the fake-tools PATH and the
// mount-namespace wrapper, seen through real child processes.
class TestHarness : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void homeIsPrivate()
    {
        BRIVON_REQUIRE_SCENARIO("plain");
        const QString home = QDir::homePath();
        QCOMPARE(home, BrivonTest::homeDir());
        QVERIFY(QFileInfo(home).isDir());
        QVERIFY(QDir(home).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
        int rc = -1;
        QCOMPARE(BrivonTest::runChild(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("printf %s \"$HOME\"")}, &rc),
                 home.toLocal8Bit());
        QCOMPARE(rc, 0);
    }

    void fakeToolShadowsRealOne()
    {
        BRIVON_REQUIRE_SCENARIO("plain");
        BrivonTest::writeFakeTool(QStringLiteral("uname"), "#!/bin/sh\necho fake-uname \"$@\"\n");
        int rc = -1;
        QCOMPARE(BrivonTest::runChild(QStringLiteral("uname"), {QStringLiteral("-m")}, &rc),
                 QByteArray("fake-uname -m\n"));
        QCOMPARE(rc, 0);
        QCOMPARE(BrivonTest::runChild(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("uname -r")}),
                 QByteArray("fake-uname -r\n"));
    }

    void notInNamespaceWithoutWrapper()
    {
        BRIVON_REQUIRE_SCENARIO("plain");
        QVERIFY(!BrivonTest::inNamespace());
        QVERIFY(!BrivonTest::namespaceUnavailableReason().isEmpty());
    }

    void bindMountedFileSeenByChild()
    {
        BRIVON_REQUIRE_SCENARIO("namespace");
        BRIVON_REQUIRE_NAMESPACE();
        int rc = -1;
        QCOMPARE(BrivonTest::runChild(QStringLiteral("cat"), {QStringLiteral("/etc/hostname")}, &rc),
                 QByteArray("fixture hostname\n"));
        QCOMPARE(rc, 0);
    }

    void overlaidFileIsAbsent()
    {
        BRIVON_REQUIRE_SCENARIO("namespace");
        BRIVON_REQUIRE_NAMESPACE();
        QVERIFY(!QFileInfo::exists(QStringLiteral("/etc/os-release")));
        int rc = -1;
        BrivonTest::runChild(QStringLiteral("cat"), {QStringLiteral("/etc/os-release")}, &rc);
        QCOMPARE(rc, 1);
        // The rest of the directory is still the real one.
        QVERIFY(QFileInfo::exists(QStringLiteral("/etc/passwd")));
    }

    void putFileAppearsUnderMissingDirectories()
    {
        BRIVON_REQUIRE_SCENARIO("namespace");
        BRIVON_REQUIRE_NAMESPACE();
        int rc = -1;
        QCOMPARE(BrivonTest::runChild(QStringLiteral("cat"), {QStringLiteral("/opt/brivon-harness-check/usr/bin/tool")}, &rc),
                 QByteArray("fixture hostname\n"));
        QCOMPARE(rc, 0);
        // The overlay is writable, and what is written stays inside the namespace.
        QVERIFY(BrivonTest::writeFile(QStringLiteral("/opt/brivon-harness-check/written"), "x"));
    }
};

BRIVON_TEST_MAIN(TestHarness)
#include "tst_harness.moc"
