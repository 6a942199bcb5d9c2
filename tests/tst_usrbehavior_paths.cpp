// SPDX-License-Identifier: LGPL-2.1-or-later
#include "freshprocess.h"
#include "testharness.h"

#include "BrivonCommonSetting.h"
#include "DeployPathSet.h"

#include <QDir>
#include <QThread>

// Deployment paths (computed once per process, so each case in a process of its
// own) and the shared settings file.
class TestUsrBehaviorPaths : public QObject
{
    Q_OBJECT

    static QString settingsPath()
    {
        // Built anew on each call because QDir::homePath() follows HOME, which installVersion()
        // changes for every row.
        return QDir::homePath() + QStringLiteral("/.halvora/tolvane.cfg");
    }

private Q_SLOTS:
    void defaultPaths()
    {
        // The globals checked next must still be empty, so no earlier case may have asked for a
        // path in this process.
        BRIVON_RUN_IN_OWN_PROCESS();
        QVERIFY(g_brivonAppInstallDir.isEmpty());
        QVERIFY(g_brivonAppLogDir.isEmpty());
        QVERIFY(g_brivonAppBinDir.isEmpty());
        QVERIFY(g_brivonAppExplorerDir.isEmpty());
        QVERIFY(g_brivonAppBrivonUIDir.isEmpty());
        // First calls race from several threads; every one sees the same paths.
        QList<QThread *> threads;
        // One slot per thread, so the threads write without a lock. The slots are read only after
        // wait() has returned for all of them.
        QStringList seen[8];
        for (int i = 0; i < 8; ++i) {
            threads.append(QThread::create([&seen, i] {
                // The derived paths are asked for before the install prefix, so the race also
                // covers working out the prefix on the way to another path. The order must match
                // expected below.
                seen[i] = QStringList { DeployPathSet::getPathBrivonUI(),
                    DeployPathSet::brivonAppLogDirPath(), DeployPathSet::brivonAppBinDirPath(),
                    DeployPathSet::getPathBrivonExplorer(), DeployPathSet::brivonAppInstallPath() };
            }));
        }
        for (QThread *t : threads)
            t->start();
        for (QThread *t : threads) {
            QVERIFY(t->wait(10000));
            delete t;
        }
        const QStringList expected = { QStringLiteral("/opt/brivon/usr/bin/BrivonUI"),
            QStringLiteral("/opt/brivon/usr/log/"), QStringLiteral("/opt/brivon/usr/bin"),
            QStringLiteral("/opt/brivon/usr/bin/brivon-explorer"), QStringLiteral("/opt/brivon") };
        for (const QStringList &s : seen)
            QCOMPARE(s, expected);
        // The getters also leave their results in the globals. Only the log directory ends in a
        // slash.
        QCOMPARE(g_brivonAppInstallDir, QStringLiteral("/opt/brivon"));
        QCOMPARE(g_brivonAppLogDir, QStringLiteral("/opt/brivon/usr/log/"));
        QCOMPARE(g_brivonAppBinDir, QStringLiteral("/opt/brivon/usr/bin"));
    }

    void prefixSetBeforeFirstUse()
    {
        BRIVON_RUN_IN_OWN_PROCESS();
        // A prefix that is already set is kept instead of the default, and the other paths are
        // built on it: /srv/product gives /srv/product/usr/log/.
        g_brivonAppInstallDir = QStringLiteral("/srv/product");
        QCOMPARE(DeployPathSet::brivonAppInstallPath(), QStringLiteral("/srv/product"));
        QCOMPARE(DeployPathSet::brivonAppLogDirPath(), QStringLiteral("/srv/product/usr/log/"));
        QCOMPARE(DeployPathSet::brivonAppBinDirPath(), QStringLiteral("/srv/product/usr/bin"));
        QCOMPARE(DeployPathSet::getPathBrivonExplorer(),
            QStringLiteral("/srv/product/usr/bin/brivon-explorer"));
        QCOMPARE(DeployPathSet::getPathBrivonUI(), QStringLiteral("/srv/product/usr/bin/BrivonUI"));
    }

    void prefixSetAfterFirstUse()
    {
        BRIVON_RUN_IN_OWN_PROCESS();
        // This first call fixes the bin directory under the default prefix, before the prefix
        // changes.
        QCOMPARE(DeployPathSet::brivonAppBinDirPath(), QStringLiteral("/opt/brivon/usr/bin"));
        g_brivonAppInstallDir = QStringLiteral("/srv/late");
        // A path already computed keeps its value; one not yet asked for follows the prefix.
        QCOMPARE(DeployPathSet::brivonAppBinDirPath(), QStringLiteral("/opt/brivon/usr/bin"));
        // The result comes from the prefix and not from the bin directory, which still reads
        // /opt/brivon/usr/bin at this point.
        QCOMPARE(DeployPathSet::getPathBrivonUI(), QStringLiteral("/srv/late/usr/bin/BrivonUI"));
        // A host may also set a derived path itself before it is asked for.
        g_brivonAppLogDir = QStringLiteral("/var/log/brivon/");
        QCOMPARE(DeployPathSet::brivonAppLogDirPath(), QStringLiteral("/var/log/brivon/"));
    }

    void installVersion_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("userId");
        // A null content means that no settings file is written at all; both values then come from
        // their defaults.
        QTest::newRow("missing file") << QByteArray() << "1.0"
                                      << "";
        QTest::newRow("no version key") << QByteArray("[config]\nuserId=u-17\n") << "1.0"
                                        << "u-17";
        QTest::newRow("3.2.1") << QByteArray("[config]\nBrivonInstallVersion=3.2.1\n") << "3.2.1"
                               << "";
        // The version counts only in the config section, so the 9 given here is not seen and 1.0
        // is returned.
        QTest::newRow("other section") << QByteArray("[other]\nBrivonInstallVersion=9\n") << "1.0"
                                       << "";
    }

    void installVersion()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, version);
        QFETCH(QString, userId);
        // A new file name per row: QSettings keeps parsed files for the process.
        const QString home = BrivonTest::homeDir() + QLatin1Char('/')
            + QString::fromLatin1(QTest::currentDataTag())
                  .replace(QLatin1Char(' '), QLatin1Char('-'));
        // HOME has to change before settingsPath() is called and before the settings object is
        // made, or both would refer to the previous row's directory.
        qputenv("HOME", QFile::encodeName(home));
        QDir().mkpath(home);
        // The test is for null and not for empty, since an empty array would still stand for a
        // file, one without content.
        if (!content.isNull())
            QVERIFY(BrivonTest::writeFile(settingsPath(), content));
        BrivonCommonSetting setting;
        QCOMPARE(setting.getBrivonInstallVersion(), version);
        QCOMPARE(
            setting.getProperty(QStringLiteral("config/userId"), QString()).toString(), userId);
        // A key that is absent in every row gives back the caller's default unchanged.
        QCOMPARE(setting.getProperty(QStringLiteral("config/none"), QStringLiteral("dflt")),
            QVariant(QStringLiteral("dflt")));
        // HOME belongs to the whole process, so it goes back to the common test home after the
        // row.
        qputenv("HOME", QFile::encodeName(BrivonTest::homeDir()));
    }
};

BRIVON_TEST_MAIN(TestUsrBehaviorPaths)
#include "tst_usrbehavior_paths.moc"
