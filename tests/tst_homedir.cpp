// SPDX-License-Identifier: LGPL-2.1-or-later
#include "homedir_p.h"

#include "testharness.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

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
    // of the user database. The child runs in a private mount namespace whose user
    // database gives root an empty home of the test's own, so neither the real
    // home nor a build tree below it is touched or hidden.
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
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString home = QDir::cleanPath(scratch.filePath(QStringLiteral("root-home")));
        QVERIFY(QDir().mkpath(home));
        // nsrun runs the child as root of the namespace, as root or in a user namespace.
        const QByteArray database = BrivonTest::readFile(QStringLiteral("/etc/passwd"));
        QVERIFY(!database.isEmpty());
        QByteArray users;
        for (const QByteArray &line : database.split('\n')) {
            QList<QByteArray> fields = line.split(':');
            if (fields.size() == 7 && fields.at(2) == "0") {
                fields[5] = QFile::encodeName(home);
                users += fields.join(':') + '\n';
            } else if (!line.isEmpty()) {
                users += line + '\n';
            }
        }
        QVERIFY(users.contains(QFile::encodeName(home)));
        const QString fakePasswd = scratch.filePath(QStringLiteral("passwd"));
        QVERIFY(BrivonTest::writeFile(fakePasswd, users));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (unset)
            env.remove(QStringLiteral("HOME"));
        else
            env.insert(QStringLiteral("HOME"), QString());
        child.setProcessEnvironment(env);
        child.start(BrivonTest::nsrunPath(),
            { QStringLiteral("--put"), QStringLiteral("/etc/passwd"), fakePasswd,
                QStringLiteral("--tmpfs"), QStringLiteral("/opt"), QStringLiteral("--"),
                QStringLiteral(BRIVON_CHILD_PATH), QStringLiteral("home") });
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitCode(), 0);
        const QString printed = QString::fromUtf8(child.readAllStandardOutput());
        QVERIFY2(printed.contains(QStringLiteral("store %1/.halvora/brivon-clUsrBhv\n").arg(home)),
            qPrintable(printed));
        QVERIFY2(printed.contains(QStringLiteral("scratch %1/.temp-vesk.zq-").arg(home)),
            qPrintable(printed));
        QVERIFY2(printed.contains(QStringLiteral("settings-exists 1\n")), qPrintable(printed));
        QVERIFY2(printed.contains(QStringLiteral("uuid-exists 1\n")), qPrintable(printed));
        QVERIFY2(printed.contains(QStringLiteral("root-store-exists 0\n")), qPrintable(printed));
    }
};

BRIVON_TEST_MAIN(TestHomeDir)
#include "tst_homedir.moc"
