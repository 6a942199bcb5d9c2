// SPDX-License-Identifier: LGPL-2.1-or-later
#include "freshprocess.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

namespace {

// Runs the current test function and data row again in a child of the same program, and judges it
// by its exit status and output. Parent and child both call runInFreshProcess(); the variable
// named here, which the parent sets to the case's name, makes the child return at once with
// isChild set. For a made-up machine, nsrun and a shell guard stand before the test program, and
// the guard reports a missing namespace by a status and a line that the parent looks for.
const char freshVariable[] = "BRIVON_FRESH_PROCESS";
const int unavailableStatus = 77;

// The argument that makes QtTest run just this function and row.
QString currentCase()
{
    // Gives "function", or "function:row" when the test has data; the parent passes it as argument
    // and as marker, so both must come from here.
    QString name = QString::fromLatin1(QTest::currentTestFunction());
    if (const char *tag = QTest::currentDataTag())
        name += QLatin1Char(':') + QString::fromUtf8(tag);
    return name;
}

// Between nsrun and the child: the child runs only inside the namespace, so that
// nothing it does reaches the real machine's files.
QStringList namespaceGuard()
{
    // The final "sh" becomes $0 of the script. What the caller appends becomes "$@", and exec puts
    // it in the shell's place, so its exit status reaches the parent unchanged.
    return { QStringLiteral("sh"), QStringLiteral("-c"),
        QStringLiteral("[ \"$BRIVON_NSRUN_ACTIVE\" = 1 ] || { printf 'brivon-unavailable: %s\\n' "
                       "\"$BRIVON_NSRUN_UNAVAILABLE\"; exit %1; }; exec \"$@\"")
            .arg(unavailableStatus),
        QStringLiteral("sh") };
}

} // namespace

namespace BrivonTest {

FreshProcess machine(const QStringList &nsrunOptions)
{
    FreshProcess how;
    how.nsrunOptions = nsrunOptions;
    return how;
}

FreshProcess ownProcess()
{
    FreshProcess how;
    how.inNamespace = false;
    return how;
}

FreshProcessOutcome runInFreshProcess(const FreshProcess &how)
{
    FreshProcessOutcome outcome;
    const QString thisCase = currentCase();
    // The value is compared, not just its presence, so a marker inherited for another case does
    // not make this process the child.
    if (qEnvironmentVariable(freshVariable) == thisCase) {
        outcome.isChild = true;
        return outcome;
    }

    QStringList command;
    if (how.inNamespace)
        command << nsrunPath() << how.nsrunOptions << QStringLiteral("--") << namespaceGuard();
    command << how.wrapper << QCoreApplication::applicationFilePath() << thisCase;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(freshVariable), thisCase);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // start() takes the list by reference, so it sees it after takeFirst() has removed the
    // program.
    child.start(command.takeFirst(), command);
    if (!child.waitForFinished(600000)) {
        outcome.output = QStringLiteral("the child did not finish: ") + child.errorString();
        return outcome;
    }
    const QString output = QString::fromLocal8Bit(child.readAll());
    outcome.output = QStringLiteral("in a fresh process:\n") + output;
    // A crash becomes -1, which matches neither 0 nor unavailableStatus.
    const int status = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    const QRegularExpressionMatch unavailable = QRegularExpression(
        QStringLiteral("^brivon-unavailable: (.*)$"), QRegularExpression::MultilineOption)
                                                    .match(output);
    // Both signs are needed, because 77 could also be a count of failures.
    if (status == unavailableStatus && unavailable.hasMatch()) {
        outcome.unavailable = unavailable.captured(1);
        return outcome;
    }
    // QtTest exits with the number of failures; a child that ran nothing is no pass.
    const QString function
        = QRegularExpression::escape(QString::fromLatin1(QTest::currentTestFunction()));
    // The function's name is part of the pattern because initTestCase and cleanupTestCase print
    // PASS lines as well.
    const QRegularExpressionMatch result
        = QRegularExpression(QStringLiteral("^(PASS|SKIP)   : \\S+::%1\\((.*)$").arg(function),
            QRegularExpression::MultilineOption)
              .match(output);
    outcome.passed = status == 0 && result.hasMatch();
    // The second capture starts after the opening parenthesis, so it holds any row tag and the
    // closing parenthesis before the reason.
    if (outcome.passed && result.captured(1) == QLatin1String("SKIP"))
        outcome.skipped = result.captured(2).trimmed();
    return outcome;
}

} // namespace BrivonTest
