#ifndef BRIVON_OPTCOMMAND_H
#define BRIVON_OPTCOMMAND_H

#include "brivon_usr_behavior_export.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariant>

// Runs one external program as a child process, waits for it in one of a fixed
// set of ways, captures its output as text and can compare that output.
// A runner is used synchronously from one thread:
// prepare()/prepareEx(), then start()/run()/startEx(), then read the results.
class BRIVON_USR_BEHAVIOR_EXPORT OptCommand : public QObject
{
    Q_OBJECT

public:
    enum CMD_TYPE {
        CMD_EXEC_WAIT_READ = 100,
        CMD_EXEC_SCRIPT = 110,
        CMD_EXEC_WAIT_FINISHED_3S = 120,
        CMD_EXEC_WAIT_STARTED = 121,
        CMD_EXEC_WAIT_FINISHED = 130,
        CMD_EXEC_WAIT_FINISHED_30S = 131,
        CMD_EXEC_WAIT_FINISHED_TIMEOUT = 132,
        CMD_FILE_EXISTS = 200,
        CMD_FILES_ALL_EXIST = 201,
        CMD_FILES_FIRST_EXISTING = 202,
        CMD_TEST_COUNTER = 1000
    };

    enum COMPARE_OUTPUT_MODE {
        COMPARE_NONE = 0,
        COMPARE_EQUAL = 100,
        COMPARE_NOT_EQUAL = 101,
        COMPARE_EQUAL_2 = 200,
        COMPARE_NOT_EQUAL_2 = 201,
        COMPARE_MATCH_LINES = 300
    };

    OptCommand();
    // Leaves a child that is still running alone; see the definition.
    ~OptCommand() override;

    void prepare(CMD_TYPE cmdType, QVariant cmdParam, bool emitStdOutput,
        COMPARE_OUTPUT_MODE compareMode, QString compareText);
    void prepareEx(CMD_TYPE cmdType, QStringList cmdArgList, bool emitStdOutput,
        COMPARE_OUTPUT_MODE compareMode, QString compareText);
    void setCompareCaseSensitivity(Qt::CaseSensitivity caseSensitivity);

    void start();
    void run();
    void startEx();

    QVariant getCustomResult();
    QString getLastCmdStdOutput();
    QString getTotalCmdStdOutput();
    QString getTotalCmdErrOutput();
    int getCmdProcessExitCode();
    QProcess::ExitStatus getCmdProcessExitStatus();
    QProcess::ProcessState getProcessState();

    void openConnections();
    void closeConnections();

    // Environment of the children started from now on (the caller's by default).
    Q_DECL_HIDDEN void setChildEnvironment(const QProcessEnvironment &environment);
    // Children started from now on are ended, with their process group, this many
    // milliseconds after their start, and no wait outlasts that (the library's own
    // tool runs); negative for no limit.
    Q_DECL_HIDDEN void setChildRunLimit(int msecs);
    // Waits for the child of the last start to end, within its run limit.
    Q_DECL_HIDDEN void waitForChildEnd();
    // Whether the child of the last start ended on its own: not by a signal, not
    // at its run limit, not cut off for printing too much.
    Q_DECL_HIDDEN bool childEndedOnItsOwn();

signals:
    void signalStdOutput(QString);
    void signalStdError(QString);
    void signalProcessFinished(int exitCode, QProcess::ExitStatus exitStatus);

public slots:
    void onCmdProcessReadyRead();
    void onCmdProcessStarted();
    void onCmdProcessErrorOccurred(QProcess::ProcessError error);

private:
    Q_DECL_HIDDEN bool __execCmd(QString cmdLine);
    Q_DECL_HIDDEN bool __execScript(QString scriptPath);
    Q_DECL_HIDDEN bool __execCmdEx(QStringList argList);
    Q_DECL_HIDDEN void __doCompare(COMPARE_OUTPUT_MODE compareMode, QString compareText);
    // Closes a child left from an earlier start; false when one is still there.
    Q_DECL_HIDDEN bool releaseEarlierChild();
    Q_DECL_HIDDEN void startChild(
        const QString &program, const QStringList &arguments, bool waitsForEnd);
    Q_DECL_HIDDEN void clearForStart();
    Q_DECL_HIDDEN void compareIfWanted();
    // Decodes what a read kept back of a sequence the child's output never completed.
    Q_DECL_HIDDEN void completeCutSequences();

    // The library's own child process (see childprocess_p.h), not a QProcess: its
    // start costs the same in a large host as in a small one.
    QObject *m_process;
    QString m_lastStdOutput;
    QString m_lastErrOutput;
    QString m_totalStdOutput;
    QString m_totalErrOutput;
    CMD_TYPE m_cmdType;
    QVariant m_cmdParam;
    QStringList m_cmdArgList;
    bool m_emitStdOutput;
    bool m_emitErrOutput;
    COMPARE_OUTPUT_MODE m_compareMode;
    QString m_compareText;
    QVariant m_customResult;
    Qt::CaseSensitivity m_compareCaseSensitivity;
};

#endif
