// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testharness.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

// The common-info collection of a host that cannot start threads (a process limit
// of a normal user: root ignores it) or has little address space left: the host
// gets its record, with the machine UUID and the processor read, and lives on.
class TestCollectLimits : public QObject
{
    Q_OBJECT

    // The leak check at exit of a sanitizer build needs a thread of its own, which
    // the process limit denies: the build's leak runs cover this code elsewhere.
    static QString leakCheckOff()
    {
        return QStringLiteral("ASAN_OPTIONS=") + qEnvironmentVariable("ASAN_OPTIONS")
            + QStringLiteral(":detect_leaks=0");
    }

private slots:
    void collectionUnderLimits_data()
    {
        QTest::addColumn<QString>("limit");
        QTest::newRow("RLIMIT_NPROC 2") << "--nproc=2";
        QTest::newRow("RLIMIT_NPROC 4") << "--nproc=4";
        // The sanitizers reserve terabytes of address space for their shadow memory,
        // so an address-space limit leaves such a build nothing to run with.
#if !defined(__SANITIZE_ADDRESS__)
        QTest::newRow("RLIMIT_AS 80 MB") << "--as=80000000";
        QTest::newRow("RLIMIT_AS 100 MB") << "--as=100000000";
        QTest::newRow("RLIMIT_AS 120 MB") << "--as=120000000";
#endif
    }
    void collectionUnderLimits()
    {
        QFETCH(QString, limit);
        BRIVON_REQUIRE_ROOT("becoming a second account");
        QTemporaryDir dir;
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const QString home = dir.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home));
        QVERIFY(::chown(QFile::encodeName(home).constData(), 65534, 65534) == 0);
        int rc = -1;
        const QByteArray out = BrivonTest::runChild(QStringLiteral("timeout"),
            { QStringLiteral("120"), QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                QStringLiteral("prlimit"), limit, QStringLiteral(BRIVON_HOST_PATH),
                QStringLiteral("info") },
            &rc, { QStringLiteral("HOME=") + home, leakCheckOff() });
        QCOMPARE(rc, 0);
        const QJsonObject info = QJsonDocument::fromJson(out).object();
        QVERIFY2(
            QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$"))
                .match(info.value(QStringLiteral("UUID")).toString())
                .hasMatch(),
            out.constData());
        // Read from /proc/cpuinfo (or, lacking a vendor there, the UUID): never empty.
        QVERIFY(!info.value(QStringLiteral("cpu")).toString().isEmpty());
        QCOMPARE(info.size(), 25);
    }
};

BRIVON_TEST_MAIN(TestCollectLimits)
#include "tst_collectlimits.moc"
