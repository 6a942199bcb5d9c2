// SPDX-License-Identifier: LGPL-2.1-or-later
#include "homedir_p.h"

#include "testharness.h"

#include <QDir>
#include <QProcess>

#include <pwd.h>
#include <unistd.h>

namespace {

QString userDatabaseHome(uid_t uid)
{
    const struct passwd *entry = ::getpwuid(uid);
    return entry ? QDir::cleanPath(QFile::decodeName(entry->pw_dir)) : QString();
}

} // namespace

class TestHomeDir : public QObject
{
    Q_OBJECT

private slots:
    void homeFromEnvironment()
    {
        QCOMPARE(BrivonPrivate::homePath(), QDir::cleanPath(BrivonTest::homeDir()));
        QCOMPARE(BrivonPrivate::settingsFilePath(),
            QDir::cleanPath(BrivonTest::homeDir()) + QStringLiteral("/.halvora/tolvane.cfg"));
    }

    void emptyHomeFromUserDatabase()
    {
        BrivonTest::EnvironmentOverride home("HOME", "");
        QCOMPARE(BrivonPrivate::homePath(), userDatabaseHome(::geteuid()));
        QVERIFY(BrivonPrivate::homePath() != QStringLiteral("/") || ::geteuid() != 0);
    }

    // A host whose HOME is unset or empty keeps its files in the home directory
    // of the user database. The child runs in a private mount namespace with an
    // empty home of its own there, so the real one is not touched.
    void hostWithoutHome_data()
    {
        QTest::addColumn<bool>("unset");
        QTest::newRow("unset") << true;
        QTest::newRow("empty") << false;
    }
    void hostWithoutHome()
    {
        QFETCH(bool, unset);
        BRIVON_REQUIRE_NAMESPACE();
        // nsrun runs the child as root of the namespace, as root or in a user namespace.
        const QString home = userDatabaseHome(0);
        QVERIFY(QFileInfo(home).isDir());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (unset)
            env.remove(QStringLiteral("HOME"));
        else
            env.insert(QStringLiteral("HOME"), QString());
        child.setProcessEnvironment(env);
        child.start(BrivonTest::nsrunPath(),
            { QStringLiteral("--tmpfs"), home, QStringLiteral("--tmpfs"), QStringLiteral("/opt"),
                QStringLiteral("--"), QStringLiteral(BRIVON_CHILD_PATH), QStringLiteral("home") });
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitCode(), 0);
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        QVERIFY2(out.contains(QStringLiteral("store %1/.halvora/brivon-clUsrBhv\n").arg(home)),
            qPrintable(out));
        QVERIFY2(
            out.contains(QStringLiteral("scratch %1/.temp-vesk.zq-").arg(home)), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("settings-exists 1\n")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("uuid-exists 1\n")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("root-store-exists 0\n")), qPrintable(out));
    }
};

BRIVON_TEST_MAIN(TestHomeDir)
#include "tst_homedir.moc"
