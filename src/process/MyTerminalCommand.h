// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_MYTERMINALCOMMAND_H
#define BRIVON_MYTERMINALCOMMAND_H

/**
 * \file MyTerminalCommand.h
 * One-shot commands, chmod and temporary scripts.
 */

#include "brivon_usr_behavior_export.h"

#include <QObject>
#include <QString>
#include <QStringList>

/**
 * One-shot ways of running external commands, all static. Each runs its own
 * child, as an OptCommand would, and blocks the caller until the child ends, without
 * time limit: a command that never ends blocks for ever. At most 16 MiB of output
 * are read from a child; past that the child is ended.
 */
class BRIVON_USR_BEHAVIOR_EXPORT MyTerminalCommand : public QObject
{
    Q_OBJECT

public:
    // ---- one-shot commands ----
    /**
     * Makes an object without state; every operation is static.
     * \param parent the QObject parent, or none.
     */
    explicit MyTerminalCommand(QObject *parent = nullptr);

    /**
     * Makes a directory with all missing parents.
     * \param path the directory; a relative one is taken in \a baseDir.
     * \param baseDir the base directory, or empty for the current directory.
     * \return true when the directory exists afterwards, also when it existed already.
     */
    static bool mkpath(const QString &path, const QString &baseDir);
    /**
     * The same as mkpath(): missing parents are made too.
     * \param path the directory; a relative one is taken in \a baseDir.
     * \param baseDir the base directory, or empty for the current directory.
     * \return true when the directory exists afterwards.
     */
    static bool mkdir(const QString &path, const QString &baseDir);

    /**
     * Runs a command line, split into program and arguments without a shell
     * (a "|" is an argument, not a pipe), and waits for it without time limit.
     * \param cmdLine the command line.
     * \return the child's exit code; 0 when the program could not be started.
     */
    static int doCommand(QString cmdLine);
    /**
     * Runs a command line (split without a shell) and waits for it without time limit.
     * \param cmdLine the command line.
     * \return its whole standard output, decoded as UTF-8; error output is
     *         dropped; empty when the program could not be started.
     */
    static QString getCommandOutput(const QString &cmdLine);
    /**
     * Runs /bin/bash with the list as its arguments and waits without time limit.
     * \param bashArguments the arguments; "-c" and a text run a pipeline.
     * \return bash's whole standard output, decoded as UTF-8; empty when it could not start.
     */
    static QString getCommandOutputEx(const QStringList &bashArguments);

    /**
     * Runs chmod with the mode on a file, if it exists; the outcome is not looked at.
     * \param fileName the file; a relative name is taken in \a baseDir. An empty
     *        name does nothing.
     * \param mode any mode chmod accepts, such as "644" or "+x".
     * \param baseDir the base directory, or empty for the current directory.
     */
    static void giveFileAthority(QString fileName, QString mode, QString baseDir);
    /**
     * Runs chmod with the mode on each file of the list that exists, in order.
     * \param fileNames the files; relative names are taken in \a baseDir.
     * \param mode any mode chmod accepts.
     * \param baseDir the base directory, or empty for the current directory.
     */
    static void giveFileAthority(QStringList fileNames, QString mode, QString baseDir);

    // ---- temporary-script commands ----
    /**
     * Writes "#!/bin/sh", a line end and the commands into a script in a fresh
     * TemporaryDirEx (which also clears such directories of earlier days), runs
     * it with the caller's rights and waits without time limit.
     * \param commands the shell commands, written as given.
     * \param scriptFileName the script's file name, or empty for
     *        "tempCommandScript-<yyyy-MM-dd-hh-mm-ss-zzz>.sh".
     * \return true when the script FAILED (a non-zero exit code); false when it
     *         succeeded, and also when it could not be written or started.
     */
    static bool doCommandUsingTempScriptFile(
        QString const &commands, QString scriptFileName = QString());
    /**
     * Like doCommandUsingTempScriptFile(), but runs the script as root: the
     * privileged front end (ComputerInfo::getSudoOperator(), pkexec or kdesudo)
     * runs "sudo <script>" and asks the user for authorisation in a dialog.
     * Without a front end, sudo runs alone.
     * \param commands the shell commands, written as given.
     * \param scriptFileName the script's file name, or empty for the dated default.
     * \return true when the front end FAILED (a non-zero exit code, a refused
     *         authorisation included); false when the script ran, and also when
     *         it could not be written or started.
     */
    static bool doCommandUsingTempScriptFile_bySudoer(
        QString const &commands, QString scriptFileName = QString());
};

#endif
