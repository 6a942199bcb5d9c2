#ifndef BRIVON_MYTERMINALCOMMAND_H
#define BRIVON_MYTERMINALCOMMAND_H

#include "brivon_usr_behavior_export.h"

#include <QObject>
#include <QString>
#include <QStringList>

class BRIVON_USR_BEHAVIOR_EXPORT MyTerminalCommand : public QObject
{
    Q_OBJECT

public:
    // ---- one-shot commands [runner] ----
    explicit MyTerminalCommand(QObject *parent = nullptr);

    // Both make the path with all missing parents, relative to baseDir when given
    // (else to the current directory); true when the directory exists afterwards.
    static bool mkpath(const QString &path, const QString &baseDir);
    static bool mkdir(const QString &path, const QString &baseDir);

    // Each waits, without time limit, for the child to finish. A command line is
    // split into program and arguments without a shell.
    static int doCommand(QString cmdLine);
    static QString getCommandOutput(const QString &cmdLine);
    // Runs /bin/bash with the list as its arguments ("-c" and a text for a pipeline).
    static QString getCommandOutputEx(const QStringList &bashArguments);

    // Runs chmod with the mode on each existing file; a relative name is taken in baseDir.
    static void giveFileAthority(QString fileName, QString mode, QString baseDir);
    static void giveFileAthority(QStringList fileNames, QString mode, QString baseDir);
    // ---- end [runner] ----


    // ---- temporary-script commands [temp-scripts] ----
    // ---- end [temp-scripts] ----
};

#endif
