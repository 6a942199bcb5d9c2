// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testharness.h"
#include "toolboxtestutil.h"

#include "FileUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

using BrivonTest::CurrentDir;
using BrivonTest::currentUmask;
using BrivonTest::MessageCapture;
using BrivonTest::modeOf;

// Directory of this program, found independently of the library through the kernel.
QString programDir()
{
    // The link /proc/self/exe is read as text, so no QCoreApplication is needed. absolutePath()
    // then cuts off the program's file name, and canonicalFilePath() resolves links still left in
    // the directory. It returns an empty string if that directory does not exist, which is why
    // appInstancePathIsProgramDirectory() rules out the empty case before it compares.
    return QFileInfo(
        QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath())
        .canonicalFilePath();
}

// Returns the target exactly as stored in the link, where QFile::symLinkTarget() would give an
// absolute path. The trees compare literal targets: a link made from "l -> ../o" must come back as
// "../o". The result is null when path is missing or is not a link.
QString linkTarget(const QString &path)
{
    char buffer[4096];
    // readlink() writes no terminating zero, so the count it returns is the only mark of where the
    // target ends. The byte array below must therefore be built with that length.
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    if (n < 0)
        return QString();
    return QFile::decodeName(QByteArray(buffer, static_cast<int>(n)));
}

// Builds a tree below root: "d/" is a directory, "l -> t" a symbolic link with the
// literal target t, anything else a file holding its own relative name.
bool makeTree(const QString &root, const QStringList &entries)
{
    // Entries are made in the order given and the first failure ends the run, leaving what was
    // made so far. Callers list "a/s/g" without "a/s/", so the file branch relies on writeFile()
    // to make missing directories, as the other two branches do with mkpath().
    for (const QString &entry : entries) {
        // The arrow is looked for first, so a name that contains " -> " can only become a link. In
        // "link -> f" it is found at 4: left(4) gives the link's name "link", and mid(8), past the
        // four characters of the arrow, gives the target "f".
        const int arrow = entry.indexOf(QLatin1String(" -> "));
        if (arrow >= 0) {
            const QString link = root + QLatin1Char('/') + entry.left(arrow);
            // symlink() makes no directories, so the parent has to exist before it is called. The
            // result of mkpath() needs no check of its own, because without the parent the
            // symlink() below fails and the function returns false.
            QDir().mkpath(QFileInfo(link).absolutePath());
            if (::symlink(QFile::encodeName(entry.mid(arrow + 4)).constData(),
                    QFile::encodeName(link).constData())
                != 0)
                return false;
        } else if (entry.endsWith(QLatin1Char('/'))) {
            // mkpath() also succeeds for a directory that is already there, so an entry "a/" may
            // follow "a/f" without harm.
            if (!QDir().mkpath(root + QLatin1Char('/') + entry))
                return false;
        } else if (!BrivonTest::writeFile(root + QLatin1Char('/') + entry, entry.toUtf8())) {
            return false;
        }
    }
    return true;
}

// Everything below root, links not followed, in the notation of makeTree, sorted.
QStringList treeOf(const QString &root)
{
    QStringList entries;
    // QDir::Hidden brings in names that start with a dot. QDir::System brings in dangling links
    // and FIFOs, which would otherwise drop out of the result and let a test miss something left
    // behind. FollowSymlinks is not set, so a link that leads back up the tree cannot send the
    // iterator round in circles.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        QString entry = base.relativeFilePath(path);
        // Links have to be tested before directories, because isDir() looks at the target: a link
        // to a directory would otherwise be written as "out/" instead of "out -> ../o".
        if (info.isSymLink())
            entry += QLatin1String(" -> ") + linkTarget(path);
        else if (info.isDir())
            entry += QLatin1Char('/');
        entries.append(entry);
    }
    // The iterator promises no order, so the list is sorted by character code, and expected lists
    // must be written in that order. Capitals come before small letters ("A.txt", "a.txt"), and a
    // directory comes before its content ("d/", "d/a").
    entries.sort();
    return entries;
}

QStringList prefixed(const QString &prefix, const QStringList &names)
{
    // Turns expected names into the absolute paths that enumFiles() and
    // getPathListInDirRecursively() return. The order is kept, because those tests check the order
    // of the result as well.
    QStringList paths;
    for (const QString &name : names)
        paths.append(prefix + name);
    return paths;
}

// A tree as treeOf() gives it, each file followed by "=" and what it holds.
QStringList treeWithContents(const QString &root)
{
    // Contents are added after treeOf() has sorted, so they cannot change the order of the
    // entries. A file "f" that holds "beside" becomes "f=beside", while directories and links stay
    // as treeOf() wrote them.
    QStringList entries = treeOf(root);
    for (QString &entry : entries) {
        const QFileInfo info(root + QLatin1Char('/') + entry);
        // A link's entry still carries its arrow here, so the path built from it, such as root +
        // "/l -> t", normally names nothing and isFile() is false. Only regular files get their
        // content added.
        if (info.isFile() && !info.isSymLink())
            entry += QLatin1Char('=') + QString::fromUtf8(BrivonTest::readFile(info.filePath()));
    }
    return entries;
}

// makeTree(), with every file holding the label of its side.
bool makeLabelledTree(const QString &root, const QStringList &entries, const QByteArray &label)
{
    // The root is made even when entries is empty. Operations such as makeDir(), which does not
    // make parents, need the directory named by the prefix to exist already.
    if (!QDir().mkpath(root) || !makeTree(root, entries))
        return false;
    for (const QString &entry : entries) {
        // makeTree() has just filled the files with their own names, which would be the same on
        // both sides, so each file is written again with the label. Links are left out because
        // writing through one would change its target.
        if (!entry.contains(QLatin1String(" -> ")) && !entry.endsWith(QLatin1Char('/'))
            && !BrivonTest::writeFile(root + QLatin1Char('/') + entry, label))
            return false;
    }
    return true;
}

// Gives a bool a fixed spelling, so that operations with a yes-or-no answer fit the QString result
// of NameOperation and can stand in the same table as those that return text.
QString yesNo(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// One call of FileUtils on names below the relative prefix it is given; what it
// returns is compared as text.
using NameOperation = std::function<QString(const QString &prefix)>;
// Qt Test keeps the table columns as QVariant, which needs a std::function type to be known to the
// meta-type system. The macro has to stand outside any namespace and before the first
// addColumn<NameOperation>().
Q_DECLARE_METATYPE(NameOperation)

// FileUtils on real files: a temporary directory in the test's home for absolute
// names, and a scratch directory beside this program for names that resolve there.
class TestFileUtils : public QObject
{
    Q_OBJECT

private:
    // Name of the scratch directory relative to the program's directory. This is the form handed
    // to FileUtils when a test wants a name to be resolved.
    QString m_scratchName;
    // The same directory as an absolute path, used when a test itself writes or removes files
    // there.
    QString m_scratch;
    // Number of the current row in relativeNames(). The scratch directory lives on between rows,
    // so without a fresh number the files left by one row would turn up in the tree of the next.
    int m_row = 0;

    // scratchPath() and scratchName() name the same file in two ways. A test writes through the
    // absolute path and then asks FileUtils with the relative name, so the call succeeds only if
    // it looks beside the program.
    QString scratchPath(const QString &name) const { return m_scratch + QLatin1Char('/') + name; }
    QString scratchName(const QString &name) const
    {
        return m_scratchName + QLatin1Char('/') + name;
    }

    // Tests that compare whole returned paths as text start from the canonical form. A symbolic
    // link somewhere in the path of the home directory then cannot make two names of one file
    // differ.
    static QString tempRoot(QTemporaryDir &dir)
    {
        return QFileInfo(dir.path()).canonicalFilePath();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The process id keeps two runs of this program at the same time out of each other's
        // directory.
        m_scratchName
            = QStringLiteral("fileutils-scratch-%1").arg(QCoreApplication::applicationPid());
        // Both members are set before the check that can fail, since Qt Test calls
        // cleanupTestCase() even after a failed initTestCase(). An empty m_scratch would then make
        // QDir stand for the working directory, and removeRecursively() would act on that.
        m_scratch = programDir() + QLatin1Char('/') + m_scratchName;
        QVERIFY(QDir().mkpath(m_scratch));
    }

    void cleanupTestCase() { QDir(m_scratch).removeRecursively(); }

    // ---- paths and existence ----

    void appInstancePathIsProgramDirectory()
    {
        // Guards the comparison below: if the link in /proc could not be read, programDir() would
        // be empty, and an equally empty answer from the library would count as correct.
        QVERIFY(!programDir().isEmpty());
        QCOMPARE(FileUtils::getAppInstancePath(), programDir());
    }

    void pathRuleInProgramOfItsOwn_data()
    {
        // Selects whether the child is started with "--app". The rows expect the program's
        // directory with an application object and an empty path without one, which needs a
        // process of its own because this one already has such an object.
        QTest::addColumn<bool>("withApp");
        QTest::newRow("application object") << true;
        QTest::newRow("no application object") << false;
    }

    void pathRuleInProgramOfItsOwn()
    {
        QFETCH(bool, withApp);
        // Started through a symbolic link to its directory: the path comes back canonical.
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/probe-XXXXXX"));
        const QFileInfo probe(QStringLiteral(BRIVON_FILEUTILS_PROBE));
        // The link's name contains a blank, so a path cut at white space would show up too.
        // QProcess takes program and arguments separately and involves no shell, so nothing has to
        // be quoted.
        const QString linkedDir = dir.filePath(QStringLiteral("linked bin"));
        QVERIFY(QFile::link(probe.canonicalPath(), linkedDir));
        QProcess child;
        child.start(linkedDir + QLatin1Char('/') + probe.fileName(),
            withApp ? QStringList { "--app" } : QStringList());
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitCode(), 0);
        // Two lines are expected, the directory and the resolved name of data/a.txt. With the
        // object they are "<dir>" and "<dir>/data/a.txt". Without it appDir is empty, so the first
        // line is blank and the second is "/data/a.txt", a name below the root.
        const QString appDir = withApp ? probe.canonicalPath() : QString();
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()),
            appDir + QLatin1Char('\n') + appDir + QStringLiteral("/data/a.txt\n"));
        // Nothing is printed besides, not even Qt's complaint about the missing object.
        QCOMPARE(child.readAllStandardError(), QByteArray());
    }

    void emptyNamesRemoveNothing()
    {
        // A copy of the probe in a directory of its own, started in another directory:
        // neither the program's directory nor the working directory may lose a file.
        QTemporaryDir programDir(BrivonTest::homeDir() + QStringLiteral("/program-XXXXXX"));
        QTemporaryDir workDir(BrivonTest::homeDir() + QStringLiteral("/work-XXXXXX"));
        const QString program = programDir.filePath(QStringLiteral("probe"));
        // The program must be a copy and not a link. The library reports its directory in
        // canonical form, so through a link it would look beside the original probe, and
        // beside.txt would prove nothing.
        QVERIFY(QFile::copy(QStringLiteral(BRIVON_FILEUTILS_PROBE), program));
        // The permissions are set outright, so that the copy can be started by its owner whatever
        // mode the copying left it with.
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(BrivonTest::writeFile(programDir.filePath(QStringLiteral("beside.txt")), "a"));
        QVERIFY(BrivonTest::writeFile(workDir.filePath(QStringLiteral("here.txt")), "b"));
        QProcess child;
        child.setWorkingDirectory(workDir.path());
        child.start(program, { QStringLiteral("--remove-empty-names") });
        QVERIFY(child.waitForFinished());
        // Asked before the exit code, because exitCode() means something only after a normal exit.
        // A crash of the child has to fail here.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY(QFileInfo::exists(program));
        QCOMPARE(BrivonTest::readFile(programDir.filePath(QStringLiteral("beside.txt"))),
            QByteArray("a"));
        QCOMPARE(
            BrivonTest::readFile(workDir.filePath(QStringLiteral("here.txt"))), QByteArray("b"));
    }

    void getFullPath_data()
    {
        // For a relative name the column "expected" holds only what follows the program's
        // directory: "data/a.txt" with "/data/a.txt" stands for programDir() + "/data/a.txt". For
        // an absolute name it is the whole result.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("relative");
        QTest::addColumn<QString>("expected");
        QTest::newRow("trailing slash dropped") << "/tmp/x/" << false << "/tmp/x";
        // Dropping the final slash also applies to the root, so "/" turns into an empty path but
        // still counts as absolute. Several other tests use this to hand an empty path to a method
        // that resolves its argument.
        QTest::newRow("root becomes empty") << "/" << false << "";
        QTest::newRow("only one of two slashes") << "/tmp/x//" << false << "/tmp/x/";
        QTest::newRow("trailing backslash dropped") << "/tmp/x\\" << false << "/tmp/x";
        QTest::newRow("absolute unchanged") << "/tmp/x" << false << "/tmp/x";
        QTest::newRow("dots of an absolute name stay")
            << "/tmp/./x/../y" << false << "/tmp/./x/../y";
        QTest::newRow("relative") << "data/a.txt" << true << "/data/a.txt";
        // Only absolute names lose a final slash. The rows for "data/" and for the drive letter
        // show that a relative name is put behind the program's directory and a slash with no
        // other change.
        QTest::newRow("relative keeps its slash") << "data/" << true << "/data/";
        QTest::newRow("relative keeps dots") << "./x/../y" << true << "/./x/../y";
        QTest::newRow("drive letter is relative") << "C:\\dir\\sub\\" << true << "/C:\\dir\\sub\\";
        // An empty name resolves to the program's own directory with a slash at the end. A method
        // that removes things must therefore deal with the empty name itself, which
        // emptyNamesRemoveNothing() checks.
        QTest::newRow("empty is relative") << "" << true << "/";
        QTest::newRow("tilde is relative") << "~/x" << true << "/~/x";
    }

    void getFullPath()
    {
        QFETCH(QString, name);
        QFETCH(bool, relative);
        QFETCH(QString, expected);
        QCOMPARE(FileUtils::getFullPath(name), relative ? programDir() + expected : expected);
        QCOMPARE(FileUtils::isAbsolute(name), !relative);
    }

    void exists_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("existsFullPath");
        // %1 stands for a temporary directory holding: file, dir/, link -> file, dangling -> gone.
        QTest::newRow("file") << "%1/file" << true << true;
        QTest::newRow("directory") << "%1/dir" << true << true;
        QTest::newRow("directory with slash") << "%1/dir/" << true << true;
        // exists() applies the path rule twice: "file//" becomes "file/" and then "file", which is
        // there. existsFullPath() is expected to say no, because a slash is still left behind the
        // name of a regular file. With three slashes exists() ends at "file/" as well.
        QTest::newRow("two slashes dropped in all") << "%1/file//" << true << false;
        QTest::newRow("three slashes are too many") << "%1/file///" << false << false;
        QTest::newRow("link counts by its target") << "%1/link" << true << true;
        QTest::newRow("dangling link") << "%1/dangling" << false << false;
        QTest::newRow("missing") << "%1/missing" << false << false;
        // The sign @ stands for the scratch directory, given as a relative name. exists() replaces
        // it by m_scratchName, so "@/rel-file" turns into a name like
        // "fileutils-scratch-4711/rel-file".
        QTest::newRow("relative resolves beside the program") << "@/rel-file" << true << true;
        QTest::newRow("relative missing") << "@/no-such-file" << false << false;
    }

    void exists()
    {
        QFETCH(QString, name);
        QFETCH(bool, exists);
        QFETCH(bool, existsFullPath);
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/exists-XXXXXX"));
        QVERIFY(makeTree(dir.path(), { "file", "dir/", "link -> file", "dangling -> gone" }));
        QVERIFY(BrivonTest::writeFile(scratchPath(QStringLiteral("rel-file")), "x"));
        // Only the first character is replaced. These names skip arg(), which prints a warning
        // when the string has no place marker such as %1.
        if (name.startsWith(QLatin1Char('@')))
            name.replace(0, 1, m_scratchName);
        else
            name = name.arg(dir.path());
        QCOMPARE(FileUtils::exists(name), exists);
        QCOMPARE(FileUtils::existsFullPath(name), existsFullPath);

        // The same answer through the meta-object system.
        FileUtils utils;
        // Starts as the opposite of the expected answer, so a call that went through without
        // filling in its return value would fail the comparison.
        bool invoked = !exists;
        // A direct connection runs the method at once in this thread, which is what makes a return
        // value available. The lookup is by name and argument type, so it works only while
        // exists() is known to the meta-object.
        QVERIFY(QMetaObject::invokeMethod(&utils, "exists", Qt::DirectConnection,
            Q_RETURN_ARG(bool, invoked), Q_ARG(QString, name)));
        QCOMPARE(invoked, exists);
    }

    void emptyPathsPrintNothing_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("name");
        // For the two reading operations, true would mean that some content came back: a byte
        // array that is not null, or a text that is not empty. Thus false is the expected outcome
        // for all rows.
        QTest::addColumn<bool>("result");
        // The root resolves to an empty path; writeData and readAllTextFullPath take
        // the empty name as it comes.
        QTest::newRow("makeDir") << "makeDir"
                                 << "/" << false;
        QTest::newRow("makePath") << "makePath"
                                  << "/" << false;
        QTest::newRow("writeText") << "writeText"
                                   << "/" << false;
        QTest::newRow("writeText lines") << "writeText lines"
                                         << "/" << false;
        QTest::newRow("writeData") << "writeData"
                                   << "" << false;
        QTest::newRow("saveFile") << "saveFile"
                                  << "/" << false;
        QTest::newRow("readLocalFile") << "readLocalFile"
                                       << "/" << false;
        QTest::newRow("readAllTextFullPath") << "readAllTextFullPath"
                                             << "" << false;
        // exists("/") resolves twice and so finds the program's directory: rmFile
        // goes on to remove the empty path, which fails.
        QTest::newRow("rmFile") << "rmFile"
                                << "/" << false;
    }

    void emptyPathsPrintNothing()
    {
        QFETCH(QString, operation);
        QFETCH(QString, name);
        QFETCH(bool, result);
        const QByteArray data("x");
        // Capturing starts right before the call and ends right after it, ahead of any comparison,
        // so the list holds only what was printed during the operation.
        MessageCapture capture;
        // An operation name that matches none of the branches leaves the opposite of the expected
        // value here. A misspelt row then fails instead of passing without a call.
        bool actual = !result;
        if (operation == QLatin1String("makeDir"))
            actual = FileUtils::makeDir(name);
        else if (operation == QLatin1String("makePath"))
            actual = FileUtils::makePath(name);
        else if (operation == QLatin1String("writeText"))
            actual = FileUtils::writeText(name, QStringLiteral("x"));
        else if (operation == QLatin1String("writeText lines"))
            actual = FileUtils::writeText(name, QStringList { "x" });
        else if (operation == QLatin1String("writeData"))
            actual = FileUtils::writeData(name, data);
        else if (operation == QLatin1String("saveFile"))
            actual = FileUtils::saveFile(&data, name, true);
        else if (operation == QLatin1String("readLocalFile"))
            actual = !FileUtils::readLocalFile(name).isNull();
        else if (operation == QLatin1String("readAllTextFullPath"))
            actual = !FileUtils::readAllTextFullPath(name).isEmpty();
        else if (operation == QLatin1String("rmFile"))
            actual = FileUtils::rmFile(name);
        const QStringList messages = capture.finish();
        QCOMPARE(actual, result);
        QCOMPARE(messages, QStringList());
    }

    void metaObjectData()
    {
        FileUtils utils;
        QVERIFY(!utils.parent());
        const QMetaObject *meta = utils.metaObject();
        QCOMPARE(meta->className(), "FileUtils");
        // methodOffset() is the number of methods inherited from base classes, so the difference
        // counts those that FileUtils itself adds. A new signal, slot or invokable method changes
        // it and has to be entered here.
        QCOMPARE(meta->methodCount() - meta->methodOffset(), 1);
        // The signature is given in Qt's normalized form, in which a parameter of type const
        // QString & is written QString. An unknown signature gives -1, which the next check turns
        // down along with an inherited method.
        const int index = meta->indexOfMethod("exists(QString)");
        QVERIFY(index >= meta->methodOffset());
        const QMetaMethod method = meta->method(index);
        QCOMPARE(method.methodType(), QMetaMethod::Method);
        QCOMPARE(method.returnType(), int(QMetaType::Bool));
        QCOMPARE(method.parameterNames(), QList<QByteArray> { "fileName" });
    }

    void packageDatabaseNames()
    {
        // The three names are spelled out in full, so a change to one of the constants fails here.
        QCOMPARE(BRIVON_APPDB_FILE_NAME, QStringLiteral("brivon-packages.xml"));
        QCOMPARE(BRIVON_BUILDIN_APPDB_FILE_NAME, QStringLiteral("brivon-packages-builtin.xml"));
        QCOMPARE(BRIVON_APPCLASS_FILE_NAME, QStringLiteral("brivon-app-class.xml"));
    }

    // ---- directories ----

    void makeDirAndPath_data()
    {
        // Chooses the method: true calls makePath(), false calls makeDir(). The tree shows what is
        // in the temporary directory afterwards, so rows that fail also prove that nothing was
        // left behind.
        QTest::addColumn<bool>("withParents");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("tree");
        // %1 is a temporary directory holding the file "file".
        QTest::newRow("makeDir new") << false << "%1/new" << true << QStringList { "file", "new/" };
        QTest::newRow("makeDir trailing slash")
            << false << "%1/new/" << true << QStringList { "file", "new/" };
        QTest::newRow("makeDir missing parent")
            << false << "%1/missing/new" << false << QStringList { "file" };
        // Something that already exists under the name counts as success, even a regular file, and
        // the tree shows that it stays a file. A caller cannot conclude from true that there is a
        // directory.
        QTest::newRow("makeDir on a file") << false << "%1/file" << true << QStringList { "file" };
        // The empty name gives false although getFullPath() would turn it into the program's
        // directory, which exists and would count as success.
        QTest::newRow("makeDir empty name") << false << "" << false << QStringList { "file" };
        QTest::newRow("makePath with parents")
            << true << "%1/a/b/c" << true << QStringList { "a/", "a/b/", "a/b/c/", "file" };
        QTest::newRow("makePath on a file") << true << "%1/file" << true << QStringList { "file" };
        QTest::newRow("makePath existing") << true << "%1" << true << QStringList { "file" };
    }

    void makeDirAndPath()
    {
        QFETCH(bool, withParents);
        QFETCH(QString, name);
        QFETCH(bool, result);
        QFETCH(QStringList, tree);
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/mkdir-XXXXXX"));
        QVERIFY(makeTree(dir.path(), { "file" }));
        // Only names with the marker go through arg(). The empty name has none, and Qt would print
        // a warning for it.
        if (name.contains(QLatin1String("%1")))
            name = name.arg(dir.path());
        QCOMPARE(withParents ? FileUtils::makePath(name) : FileUtils::makeDir(name), result);
        QCOMPARE(treeOf(dir.path()), tree);
    }

    // Relative names: most calls take them beside the program, a few in the working
    // directory. Each row has the same relative tree on both sides, with files that
    // say which side they are on, and shows which side the call read or changed.
    void relativeNames_data()
    {
        // Each operation gets the prefix with its final slash, for example
        // "fileutils-scratch-4711/row-1/", and only adds a name to it. The same text names one
        // place beside the program and another below the working directory.
        QTest::addColumn<NameOperation>("operation");
        QTest::addColumn<QStringList>("besideBefore");
        QTest::addColumn<QStringList>("workingBefore");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QStringList>("besideAfter");
        QTest::addColumn<QStringList>("workingAfter");
        const QStringList none;
        const QStringList f { "f" };
        QTest::newRow("makeDir resolves")
            << NameOperation([](const QString &p) { return yesNo(FileUtils::makeDir(p + "made")); })
            << none << none << "true" << QStringList { "made/" } << none;
        QTest::newRow("makePath resolves") << NameOperation([](const QString &p) {
            return yesNo(FileUtils::makePath(p + "deep/er"));
        }) << none << none << "true" << QStringList { "deep/", "deep/er/" }
                                           << none;
        QTest::newRow("readAllText resolves")
            << NameOperation([](const QString &p) { return FileUtils::readAllText(p + "f"); }) << f
            << f << "beside" << QStringList { "f=beside" } << QStringList { "f=working" };
        QTest::newRow("readLocalFile resolves") << NameOperation([](const QString &p) {
            return QString::fromUtf8(FileUtils::readLocalFile(p + "f"));
        }) << f << f << "beside" << QStringList { "f=beside" }
                                                << QStringList { "f=working" };
        // Joins both answers into one text: "true" for the return value, a colon, then the lines
        // read, separated by bars. A file holding "beside" gives "true:beside".
        QTest::newRow("readAllText into lines resolves") << NameOperation([](const QString &p) {
            QStringList lines;
            const bool read = FileUtils::readAllText(p + "f", lines);
            return yesNo(read) + QLatin1Char(':') + lines.join(QLatin1Char('|'));
        }) << f << f << "true:beside" << QStringList { "f=beside" }
                                                         << QStringList { "f=working" };
        // In spite of its name the method does not resolve the path. It opens the name as given,
        // so the answer "working" comes from the file below the current directory.
        QTest::newRow("readAllTextFullPath takes the working directory")
            << NameOperation(
                   [](const QString &p) { return FileUtils::readAllTextFullPath(p + "f"); })
            << f << f << "working" << QStringList { "f=beside" } << QStringList { "f=working" };
        QTest::newRow("writeText resolves") << NameOperation([](const QString &p) {
            return yesNo(FileUtils::writeText(p + "same.txt", QStringLiteral("text")));
        }) << none << none << "true" << QStringList { "same.txt=text" }
                                            << none;
        QTest::newRow("writeData takes the working directory") << NameOperation(
            [](const QString &p) {
                return yesNo(FileUtils::writeData(p + "same.txt", QByteArray("data")));
            }) << none << none << "true" << none << QStringList { "same.txt=data" };
        QTest::newRow("saveFile resolves") << NameOperation([](const QString &p) {
            const QByteArray data("saved");
            return yesNo(FileUtils::saveFile(&data, p + "saved/file", false));
        }) << none << none << "true" << QStringList { "saved/", "saved/file=saved" }
                                           << none;
        // Both names must be resolved. The content "beside" in copies/copy proves where the source
        // was read, and its place in the first tree proves where the target was written.
        QTest::newRow("copyFile resolves")
            << NameOperation([](const QString &p) {
                   return yesNo(FileUtils::copyFile(p + "copy-source", p + "copies/copy"));
               })
            << QStringList { "copy-source" } << QStringList { "copy-source" } << "true"
            << QStringList { "copies/", "copies/copy=beside", "copy-source=beside" }
            << QStringList { "copy-source=working" };
        // rmPath() returns nothing, so the result is an empty text and the two trees decide: the
        // one beside the program is gone, the one in the working directory is whole.
        QTest::newRow("rmPath resolves")
            << NameOperation([](const QString &p) {
                   FileUtils::rmPath(p + "doomed");
                   return QString();
               })
            << QStringList { "doomed/f", "doomed/s/g" } << QStringList { "doomed/f", "doomed/s/g" }
            << "" << none
            << QStringList { "doomed/", "doomed/f=working", "doomed/s/", "doomed/s/g=working" };
        // The two sides hold different numbers of files, one beside the program and two in the
        // working directory. The count alone therefore tells which side was read.
        QTest::newRow("fileCount takes the working directory")
            << NameOperation([](const QString &p) {
                   return QString::number(FileUtils::fileCount(p + "rel"));
               })
            << QStringList { "rel/f" } << QStringList { "rel/f", "rel/g" } << "2"
            << QStringList { "rel/", "rel/f=beside" }
            << QStringList { "rel/", "rel/f=working", "rel/g=working" };
        QTest::newRow("getFileListInDir takes the working directory")
            << NameOperation([](const QString &p) {
                   return FileUtils::getFileListInDir(p + "rel").join(QLatin1Char(','));
               })
            << QStringList { "rel/f" } << QStringList { "rel/f", "rel/g" } << "f,g"
            << QStringList { "rel/", "rel/f=beside" }
            << QStringList { "rel/", "rel/f=working", "rel/g=working" };
    }

    void relativeNames()
    {
        QFETCH(NameOperation, operation);
        QFETCH(QStringList, besideBefore);
        QFETCH(QStringList, workingBefore);
        QFETCH(QString, result);
        QFETCH(QStringList, besideAfter);
        QFETCH(QStringList, workingAfter);
        // The counter goes up before it is used, so the first row gets "row-1/". The same prefix
        // is then placed below the program's directory and below a temporary directory, which
        // gives one relative name two meanings.
        const QString prefix = scratchName(QStringLiteral("row-%1/").arg(++m_row));
        const QString beside = programDir() + QLatin1Char('/') + prefix;
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/cwd-XXXXXX"));
        const QString working = dir.path() + QLatin1Char('/') + prefix;
        QVERIFY(makeLabelledTree(beside, besideBefore, "beside"));
        QVERIFY(makeLabelledTree(working, workingBefore, "working"));
        // The working directory must change before the operation runs. The object is declared
        // after dir, so it is destroyed first, while the temporary directory still exists.
        CurrentDir cwd(dir.path());
        QVERIFY(cwd.ok());
        QCOMPARE(operation(prefix), result);
        QCOMPARE(treeWithContents(beside), besideAfter);
        QCOMPARE(treeWithContents(working), workingAfter);
    }

    // ---- reading ----

    void readAllTextLines_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("appended");
        QTest::newRow("missing") << false << QByteArray() << false << QStringList();
        QTest::newRow("empty") << true << QByteArray() << true << QStringList();
        // CR LF and LF both end a line and are taken off, a blank line stays in the list as an
        // empty string, and the last line counts without a line end: "a\r\nb\n\nc" gives four
        // strings.
        QTest::newRow("line ends")
            << true << QByteArray("a\r\nb\n\nc") << true << QStringList { "a", "b", "", "c" };
        // A line feed at the very end closes the last line and does not add an empty string after
        // it, so the output of writeText() for a list reads back unchanged.
        QTest::newRow("final line feed")
            << true << QByteArray("a=1\nb=2\n") << true << QStringList { "a=1", "b=2" };
        // The expected text goes through fromLocal8Bit(), so the row holds in any locale. The
        // literal is split before the final "e", because that letter is a hex digit and would be
        // read as part of the escape \x9f.
        QTest::newRow("locale codec") << true
                                      << QByteArray("gr\xc3\xbc\xc3\x9f"
                                                    "e\n")
                                      << true
                                      << QStringList { QString::fromLocal8Bit("gr\xc3\xbc\xc3\x9f"
                                                                              "e") };
    }

    void readAllTextLines()
    {
        QFETCH(bool, present);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, result);
        QFETCH(QStringList, appended);
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/read-XXXXXX"));
        const QString path = dir.filePath(QStringLiteral("text"));
        if (present)
            QVERIFY(BrivonTest::writeFile(path, bytes));
        // The list starts with an entry of its own, which shows that the lines are appended behind
        // what the caller had. A missing file leaves the list as it was and returns false.
        QStringList lines { "kept" };
        QCOMPARE(FileUtils::readAllText(path, lines), result);
        QCOMPARE(lines, QStringList { "kept" } + appended);
        // The list is not cleared: a second read appends again.
        QCOMPARE(FileUtils::readAllText(path, lines), result);
        QCOMPARE(lines, QStringList { "kept" } + appended + appended);
    }

    void readAllTextWhole_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        // A missing file and an empty one both give an empty text here. A caller who has to tell
        // them apart needs the overload that fills a list and returns a bool.
        QTest::newRow("missing") << false << QByteArray() << "";
        QTest::newRow("empty") << true << QByteArray() << "";
        // Carriage returns stay in the text, and the bytes are decoded as UTF-8. The overload that
        // splits into lines differs in both points: it removes the line ends and uses the codec of
        // the locale.
        QTest::newRow("UTF-8 whatever the locale")
            << true << QByteArray("caf\xc3\xa9\r\n\xe4\xb8\xad\n")
            << QString::fromUtf8("caf\xc3\xa9\r\n\xe4\xb8\xad\n");
    }

    void readAllTextWhole()
    {
        QFETCH(bool, present);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/read-XXXXXX"));
        const QString path = dir.filePath(QStringLiteral("text"));
        if (present)
            QVERIFY(BrivonTest::writeFile(path, bytes));
        QCOMPARE(FileUtils::readAllText(path), expected);
        QCOMPARE(FileUtils::readAllTextFullPath(path), expected);
    }

    void readsProcFiles()
    {
        // /proc files report size 0 until read; they must still read whole.
        const QString status = QStringLiteral("/proc/self/status");
        const QString pidLine = QStringLiteral("Pid:\t%1").arg(QCoreApplication::applicationPid());
        QStringList lines;
        QVERIFY(FileUtils::readAllText(status, lines));
        QVERIFY(lines.contains(pidLine));
        // The line feeds on both sides pin down the whole line. Without the first, the text would
        // also match within a line such as PPid; without the last, process 123 would match 1234.
        QVERIFY(FileUtils::readAllText(status).contains(
            QLatin1Char('\n') + pidLine + QLatin1Char('\n')));
        QVERIFY(FileUtils::readLocalFile(status).contains(pidLine.toLatin1()));
    }

    void readLocalFileExactBytes()
    {
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/bytes-XXXXXX"));
        const QString path = dir.filePath(QStringLiteral("data"));
        QByteArray bytes;
        // Multiples of 7 run through all 256 byte values before they repeat, since 7 and 256 have
        // no common factor; i = 37 gives 259, stored as the byte 3. Zero bytes and line ends are
        // thus among the data, and any text conversion would show.
        for (int i = 0; i < 1000; ++i)
            bytes.append(static_cast<char>(i * 7));
        QVERIFY(BrivonTest::writeFile(path, bytes));
        QCOMPARE(FileUtils::readLocalFile(path), bytes);
        // A failed read gives a null array, not merely an empty one, so callers can tell a missing
        // file by isNull().
        QVERIFY(FileUtils::readLocalFile(dir.filePath(QStringLiteral("missing"))).isNull());
    }

    // ---- writing ----

    void writeTextString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("no line end added") << "a=1" << QByteArray("a=1");
        QTest::newRow("UTF-8 without byte-order mark")
            << QString::fromUtf8("\xc3\xa9\xe4\xb8\xad\n") << QByteArray("\xc3\xa9\xe4\xb8\xad\n");
        QTest::newRow("empty") << "" << QByteArray();
    }

    void writeTextString()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/write-XXXXXX"));
        const QString path = dir.filePath(QStringLiteral("text"));
        // An existing file is emptied first and opened to everybody.
        QVERIFY(BrivonTest::writeFile(path, "a much longer earlier content"));
        // The file starts with mode 0600, so finding 0666 at the end proves that writeText() sets
        // the mode itself, also on a file that was already there.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(FileUtils::writeText(path, text));
        QCOMPARE(BrivonTest::readFile(path), bytes);
        QCOMPARE(modeOf(path), 0666);
    }

    void writeTextLines()
    {
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/write-XXXXXX"));
        const QString path = dir.filePath(QStringLiteral("lines"));
        // Every line gets a line feed, the last one too: "a=1" and "b=2" become "a=1\nb=2\n". The
        // file is new here and still ends up with 0666, whatever the umask would have taken away.
        QVERIFY(FileUtils::writeText(path, QStringList { "a=1", "b=2" }));
        QCOMPARE(BrivonTest::readFile(path), QByteArray("a=1\nb=2\n"));
        QCOMPARE(modeOf(path), 0666);
        QStringList lines;
        QVERIFY(FileUtils::readAllText(path, lines));
        QCOMPARE(lines, (QStringList { "a=1", "b=2" }));

        // An empty list is a valid content: the call succeeds and leaves an empty file, so the
        // earlier lines are gone.
        QVERIFY(FileUtils::writeText(path, QStringList()));
        QCOMPARE(BrivonTest::readFile(path), QByteArray());
    }

    // A full disk (the kernel's /dev/full) makes every write fail: reported, never taken for
    // success.
    void writersReportAFullDisk_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("writeText") << "writeText";
        QTest::newRow("writeText lines") << "writeText lines";
        QTest::newRow("writeData") << "writeData";
        QTest::newRow("saveFile") << "saveFile";
    }

    void writersReportAFullDisk()
    {
        QFETCH(QString, operation);
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            BRIVON_SKIP_FOR_WANT_OF(QStringLiteral("no /dev/full on this machine"));
        const QString full = QStringLiteral("/dev/full");
        // So little data can sit in a write buffer, in which case the device refuses it only when
        // the buffer is flushed. A writer that looked no further than its write call could still
        // report success.
        const QByteArray data(1000, 'x');
        // Starts as true, so that only a failure reported by the writer can satisfy the final
        // check.
        bool result = true;
        if (operation == QLatin1String("writeText"))
            result = FileUtils::writeText(full, QString::fromLatin1(data));
        else if (operation == QLatin1String("writeText lines"))
            result = FileUtils::writeText(full, QStringList { "a=1", "b=2" });
        else if (operation == QLatin1String("writeData"))
            result = FileUtils::writeData(full, data);
        else
            result = FileUtils::saveFile(&data, full, true);
        QVERIFY(!result);
    }

    void writeTextIntoMissingDirectory()
    {
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/write-XXXXXX"));
        // writeText() does not make the missing directory, unlike saveFile(). It returns false for
        // both overloads, and the empty tree shows that nothing was created on the way.
        QVERIFY(!FileUtils::writeText(
            dir.filePath(QStringLiteral("missing/text")), QStringLiteral("x")));
        QVERIFY(!FileUtils::writeText(
            dir.filePath(QStringLiteral("missing/lines")), QStringList { "x" }));
        QVERIFY(treeOf(dir.path()).isEmpty());
    }

    void writeDataKeepsMode()
    {
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/data-XXXXXX"));
        const QString path = dir.filePath(QStringLiteral("data"));
        // The size has to be given, since the text begins with a zero byte and would otherwise be
        // taken as empty. The 24 bytes are the 23 characters written here and the literal's own
        // terminating zero.
        const QByteArray bytes("\x00\x01\xff zero and high bytes", 24);
        QVERIFY(FileUtils::writeData(path, bytes));
        QCOMPARE(BrivonTest::readFile(path), bytes);
        // A new file gets the usual mode with the umask taken off, for example 0644 under a umask
        // of 022. writeText() in contrast gives 0666 in any case.
        QCOMPARE(modeOf(path), 0666 & ~currentUmask());

        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        // The second write is shorter than the first, so leftover bytes would show if the file
        // were not emptied. The mode 0600 set before it must still be there afterwards.
        QVERIFY(FileUtils::writeData(path, QByteArray("short")));
        QCOMPARE(BrivonTest::readFile(path), QByteArray("short"));
        QCOMPARE(modeOf(path), 0600);

        QVERIFY(!FileUtils::writeData(dir.filePath(QStringLiteral("missing/data")), bytes));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
    }

    void saveFile_data()
    {
        // A pointer to the data cannot stand in the table, so this flag tells the test to pass a
        // null pointer instead of the address of its byte array.
        QTest::addColumn<bool>("nullData");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("tree");
        // What the file "old" must hold after the call. It stays "old" in every row except the one
        // that overwrites it, so a call aimed at another name cannot damage it unnoticed.
        QTest::addColumn<QByteArray>("oldContent");
        // %1 holds "old" with the content "old".
        QTest::newRow("new file") << false << "%1/new" << false << true
                                  << QStringList { "new", "old" } << QByteArray("old");
        // saveFile() makes all missing directories of the target, so a/ and a/b/ appear with the
        // file. The parameter overwrite matters only when the target itself exists.
        QTest::newRow("makes the directory")
            << false << "%1/a/b/new" << false << true
            << QStringList { "a/", "a/b/", "a/b/new", "old" } << QByteArray("old");
        QTest::newRow("refuses to overwrite")
            << false << "%1/old" << false << false << QStringList { "old" } << QByteArray("old");
        QTest::newRow("overwrites") << false << "%1/old" << true << true << QStringList { "old" }
                                    << QByteArray("saved bytes");
        QTest::newRow("null data")
            << true << "%1/new" << true << false << QStringList { "old" } << QByteArray("old");
        QTest::newRow("empty name")
            << false << "" << true << false << QStringList { "old" } << QByteArray("old");
    }

    void saveFile()
    {
        QFETCH(bool, nullData);
        QFETCH(QString, name);
        QFETCH(bool, overwrite);
        QFETCH(bool, result);
        QFETCH(QStringList, tree);
        QFETCH(QByteArray, oldContent);
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/save-XXXXXX"));
        const QString old = dir.filePath(QStringLiteral("old"));
        QVERIFY(BrivonTest::writeFile(old, "old"));
        // Mode 0600 differs from what a newly made file would usually get. Since it is checked
        // again after the call, the row that overwrites also shows that the old file's permissions
        // survive.
        QVERIFY(QFile::setPermissions(old, QFile::ReadOwner | QFile::WriteOwner));
        if (!name.isEmpty())
            name = name.arg(dir.path());
        const QByteArray data("saved bytes");
        QCOMPARE(FileUtils::saveFile(nullData ? nullptr : &data, name, overwrite), result);
        QCOMPARE(treeOf(dir.path()), tree);
        QCOMPARE(BrivonTest::readFile(old), oldContent);
        QCOMPARE(modeOf(old), 0600);
        // The content of "old" has been checked above against its own column, so only a target
        // with another name is left to read here.
        if (result && !name.endsWith(QLatin1String("/old")))
            QCOMPARE(BrivonTest::readFile(name), data);
    }

    void createFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("makeParent");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QByteArray>("content");
        // %1 holds "long" (5000 bytes "x") and "short" ("abc") and the directory "dir".
        QTest::newRow("makes parent and zero bytes")
            << "%1/new/file" << 4096 << true << true
            << QStringList { "dir/", "long", "new/", "new/file", "short" }
            << QByteArray(4096, '\0');
        // The file shrinks from 5000 to 4096 bytes and still holds "x" throughout, so an existing
        // file is resized and not filled again with zero bytes.
        QTest::newRow("cuts a longer file")
            << "%1/long" << 4096 << false << true << QStringList { "dir/", "long", "short" }
            << QByteArray(4096, 'x');
        // Three bytes grow to six: "abc" stays and three zero bytes follow. The expected array
        // needs its length given, as it would otherwise end after "abc".
        QTest::newRow("grows with zero bytes")
            << "%1/short" << 6 << false << true << QStringList { "dir/", "long", "short" }
            << QByteArray("abc\0\0\0", 6);
        // Size 0 does not empty an existing file: "abc" is still there afterwards. A caller who
        // wants an empty file cannot get it this way.
        QTest::newRow("size 0 keeps the content")
            << "%1/short" << 0 << false << true << QStringList { "dir/", "long", "short" }
            << QByteArray("abc");
        // A negative size asks for no resizing. The file is still created, with no content, and
        // the call succeeds.
        QTest::newRow("negative size creates empty")
            << "%1/empty" << -1 << false << true << QStringList { "dir/", "empty", "long", "short" }
            << QByteArray();
        QTest::newRow("missing parent without makeParent")
            << "%1/new/file" << 16 << false << false << QStringList { "dir/", "long", "short" }
            << QByteArray();
        QTest::newRow("existing directory")
            << "%1/dir" << 16 << true << false << QStringList { "dir/", "long", "short" }
            << QByteArray();
        // The root resolves to an empty path and is refused even with makeParent set. In rows that
        // fail the column "content" is not used.
        QTest::newRow("root") << "/" << 16 << true << false
                              << QStringList { "dir/", "long", "short" } << QByteArray();
    }

    void createFile()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        QFETCH(bool, makeParent);
        QFETCH(bool, result);
        QFETCH(QStringList, tree);
        QFETCH(QByteArray, content);
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/create-XXXXXX"));
        QVERIFY(makeTree(dir.path(), { "dir/" }));
        QVERIFY(BrivonTest::writeFile(dir.filePath(QStringLiteral("long")), QByteArray(5000, 'x')));
        QVERIFY(BrivonTest::writeFile(dir.filePath(QStringLiteral("short")), "abc"));
        if (name.contains(QLatin1String("%1")))
            name = name.arg(dir.path());
        QCOMPARE(FileUtils::createFile(name, size, makeParent), result);
        QCOMPARE(treeOf(dir.path()), tree);
        if (result)
            QCOMPARE(BrivonTest::readFile(name), content);
    }

    // ---- single files ----

    void copyFile_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("tree");
        // %1 holds a.txt ("a.txt"), A.txt ("A.txt") and the directory d.
        const QStringList start { "A.txt", "a.txt", "d/" };
        QTest::newRow("missing source") << "%1/none"
                                        << "%1/new/copy" << false << start;
        // The paths are compared without regard to case. A target that differs only in that counts
        // as the source itself, so the call returns true without copying, and A.txt keeps its own
        // content even though it is another file on this file system.
        QTest::newRow("same path but for case") << "%1/a.txt"
                                                << "%1/A.txt" << true << start;
        // The path rule takes off the final slash before the comparison, so the target is
        // recognised as the source and nothing is copied.
        QTest::newRow("same path") << "%1/a.txt"
                                   << "%1/a.txt/" << true << start;
        // The target names the same A.txt as two rows above, but its text differs from the source
        // by "d/..". The comparison works on the text and not on the file, so this time A.txt is
        // overwritten.
        QTest::newRow("replaces a file") << "%1/a.txt"
                                         << "%1/d/../A.txt" << true << start;
        QTest::newRow("makes the directory")
            << "%1/a.txt"
            << "%1/new/deep/copy" << true
            << QStringList { "A.txt", "a.txt", "d/", "new/", "new/deep/", "new/deep/copy" };
        QTest::newRow("directory in the way") << "%1/a.txt"
                                              << "%1/d" << false << start;
    }

    void copyFile()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(bool, result);
        QFETCH(QStringList, tree);
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/copy-XXXXXX"));
        QVERIFY(makeTree(dir.path(), { "a.txt", "A.txt", "d/" }));
        source = source.arg(dir.path());
        target = target.arg(dir.path());
        QCOMPARE(FileUtils::copyFile(source, target), result);
        QCOMPARE(treeOf(dir.path()), tree);
        QCOMPARE(BrivonTest::readFile(dir.filePath(QStringLiteral("a.txt"))), QByteArray("a.txt"));
        // Repeats the rule of copyFile() to learn whether a copy was made at all. For the target
        // "%1/A.txt" the texts are equal apart from case, copied is false and A.txt must still
        // hold "A.txt". For "%1/d/../A.txt" they differ, and it must hold "a.txt".
        const bool copied
            = result && source.compare(FileUtils::getFullPath(target), Qt::CaseInsensitive) != 0;
        QCOMPARE(BrivonTest::readFile(dir.filePath(QStringLiteral("A.txt"))),
            QByteArray(copied && target.endsWith(QLatin1String("A.txt")) ? "a.txt" : "A.txt"));
        if (copied)
            QCOMPARE(BrivonTest::readFile(target), QByteArray("a.txt"));
    }

    void renameFile_data()
    {
        QTest::addColumn<QString>("oldName");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("tree");
        // %1 holds the files a and b and the directory d.
        QTest::newRow("renames") << "%1/a"
                                 << "%1/c" << true << QStringList { "b", "c", "d/" };
        QTest::newRow("moves into a directory")
            << "%1/a"
            << "%1/d/a" << true << QStringList { "b", "d/", "d/a" };
        // An existing target is not replaced, in contrast to copyFile(): the call returns false
        // and both files stay.
        QTest::newRow("target exists") << "%1/a"
                                       << "%1/b" << false << QStringList { "a", "b", "d/" };
        QTest::newRow("missing source") << "%1/none"
                                        << "%1/c" << false << QStringList { "a", "b", "d/" };
        // Missing directories of the new name are not made, which is another difference from
        // copyFile(). The file stays under its old name.
        QTest::newRow("missing target directory")
            << "%1/a"
            << "%1/x/a" << false << QStringList { "a", "b", "d/" };
    }

    void renameFile()
    {
        QFETCH(QString, oldName);
        QFETCH(QString, newName);
        QFETCH(bool, result);
        QFETCH(QStringList, tree);
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/rename-XXXXXX"));
        QVERIFY(makeTree(dir.path(), { "a", "b", "d/" }));
        QCOMPARE(FileUtils::renameFile(oldName.arg(dir.path()), newName.arg(dir.path())), result);
        QCOMPARE(treeOf(dir.path()), tree);
        if (result)
            QCOMPARE(BrivonTest::readFile(newName.arg(dir.path())), QByteArray("a"));
    }

    void rmFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("tree");
        const QStringList start { "d/", "dangling -> gone", "f", "link -> f" };
        QTest::newRow("file") << "f" << true
                              << QStringList { "d/", "dangling -> gone", "link -> f" };
        // The path rule drops the slash first, so "f/" removes the file f. The system call alone
        // would refuse such a name for a regular file.
        QTest::newRow("trailing slash")
            << "f/" << true << QStringList { "d/", "dangling -> gone", "link -> f" };
        QTest::newRow("link removed as a link")
            << "link" << true << QStringList { "d/", "dangling -> gone", "f" };
        // True means that there is no such file afterwards, not that one was removed.
        QTest::newRow("missing counts as removed") << "none" << true << start;
        // A dangling link does not exist by its target, so it counts as removed and stays.
        QTest::newRow("dangling link") << "dangling" << true << start;
        QTest::newRow("directory") << "d" << false << start;
    }

    void rmFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, result);
        QFETCH(QStringList, tree);
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/rm-XXXXXX"));
        QVERIFY(makeTree(dir.path(), { "f", "d/", "link -> f", "dangling -> gone" }));
        QCOMPARE(FileUtils::rmFile(dir.path() + QLatin1Char('/') + name), result);
        QCOMPARE(treeOf(dir.path()), tree);
    }

    void getFileSize()
    {
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/size-XXXXXX"));
        QVERIFY(BrivonTest::writeFile(dir.filePath(QStringLiteral("five")), "12345"));
        // Written under its absolute path and asked for below by its relative name. The size 7
        // comes back only if getFileSize() resolves the name beside the program.
        QVERIFY(BrivonTest::writeFile(scratchPath(QStringLiteral("seven")), "1234567"));
        QCOMPARE(FileUtils::getFileSize(dir.filePath(QStringLiteral("five"))), Q_INT64_C(5));
        QCOMPARE(FileUtils::getFileSize(scratchName(QStringLiteral("seven"))), Q_INT64_C(7));
        // A missing file gives 0 and looks just like an empty one, so the size alone does not tell
        // whether a file exists.
        QCOMPARE(FileUtils::getFileSize(dir.filePath(QStringLiteral("missing"))), Q_INT64_C(0));
    }

    void isCharDevice_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("expected");
        QTest::newRow("/dev/null") << "/dev/null" << true;
        QTest::newRow("/dev/zero") << "/dev/zero" << true;
        // The link is followed, so the answer is about the target. In the same way, a missing or
        // empty path is simply no device.
        QTest::newRow("link to /dev/null") << "%1/null-link" << true;
        QTest::newRow("regular file") << "%1/file" << false;
        QTest::newRow("directory") << "%1" << false;
        QTest::newRow("missing") << "%1/missing" << false;
        QTest::newRow("empty") << "" << false;
    }

    void isCharDevice()
    {
        QFETCH(QString, path);
        QFETCH(bool, expected);
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/chr-XXXXXX"));
        QVERIFY(makeTree(dir.path(), { "file", "null-link -> /dev/null" }));
        if (path.contains(QLatin1String("%1")))
            path = path.arg(dir.path());
        QCOMPARE(FileUtils::isCharDevice(path), expected);
    }

    void getFileNameExt_data()
    {
        // The rows follow one rule applied to the plain text: what comes after the last dot,
        // unless that dot is the first character. Slashes play no part in it, so callers who want
        // a true file suffix should pass only the file name.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("last suffix") << "archive.tar.gz"
                                     << "gz";
        QTest::newRow("ends with a dot") << "name."
                                         << "";
        QTest::newRow("hidden file") << ".profile"
                                     << "";
        // In ".profile" the last dot is the first character, and the result is empty. In the full
        // path the same dot stands at position 8, so everything after it is returned.
        QTest::newRow("full path of a hidden file") << "/home/u/.profile"
                                                    << "profile";
        QTest::newRow("no dot") << "Makefile"
                                << "";
        // The last dot belongs to the directory "a.d", so the result runs across the slash:
        // "d/file".
        QTest::newRow("dot in a directory") << "/a.d/file"
                                            << "d/file";
        QTest::newRow("two dots at the start") << "..x"
                                               << "x";
        QTest::newRow("empty") << ""
                               << "";
    }

    void getFileNameExt()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(FileUtils::getFileNameExt(name), expected);
    }

    void chmodToFile_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("0755") << 0755;
        QTest::newRow("0600") << 0600;
        QTest::newRow("0000") << 0;
        // The value consists of setgid (02000), sticky (01000) and 0777, so it shows that bits
        // above the ordinary permissions are passed on too.
        QTest::newRow("setgid and sticky") << 03777;
    }

    void chmodToFile()
    {
        QFETCH(int, mode);
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/chmod-XXXXXX"));
        QVERIFY(makeTree(dir.path(), { "f" }));
        // The name is not resolved: a relative one is taken in the working directory.
        CurrentDir cwd(dir.path());
        QVERIFY(cwd.ok());
        QVERIFY(FileUtils::chmodToFile(QStringLiteral("f"), mode));
        QCOMPARE(modeOf(dir.filePath(QStringLiteral("f"))), mode);
        // The call returns true even for a file that does not exist, so its result does not tell
        // whether a mode was changed.
        QVERIFY(FileUtils::chmodToFile(QStringLiteral("missing"), mode));
    }

    void getFileMd5Sum_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty file") << true << QByteArray() << "d41d8cd98f00b204e9800998ecf8427e";
        QTest::newRow("abc") << true << QByteArray("abc") << "900150983cd24fb0d6963f7d28e17f72";
        QTest::newRow("fox") << true << QByteArray("The quick brown fox jumps over the lazy dog")
                             << "9e107d9d372bb6826bd81d3542a419d6";
        // A missing file gives an empty text, which differs from the sum of an empty file in the
        // first row. Callers can thus tell the two apart.
        QTest::newRow("missing") << false << QByteArray() << "";
    }

    void getFileMd5Sum()
    {
        QFETCH(bool, present);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/md5-XXXXXX"));
        const QString path = dir.filePath(QStringLiteral("f"));
        if (present)
            QVERIFY(BrivonTest::writeFile(path, bytes));
        QCOMPARE(FileUtils::getFileMd5Sum(path), expected);
    }

    void md5OfDirectoryIsEmpty()
    {
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/md5-XXXXXX"));
        // A directory cannot be read like a file, so the result is empty and not the sum of zero
        // bytes.
        QCOMPARE(FileUtils::getFileMd5Sum(dir.path()), QString());
    }

    void createDirLink_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("blank and double quote") << "%1/dir with \"quote\" and blank";
        QTest::newRow("only quotes") << "%1/\"\"\"";
        // ln would take such a name for a set of options unless it is told where the options end.
        // The expected link has exactly this text as its target.
        QTest::newRow("leading dash") << "-nsf";
        // If the target went through a shell, the part in $(...) would run and make a file "pwned"
        // in the working directory. The test changes into its temporary directory and looks for
        // that file at the end.
        QTest::newRow("shell characters") << "%1/$(touch pwned); `x` | y > z";
        QTest::newRow("relative") << "../elsewhere";
    }

    void createDirLink()
    {
        QFETCH(QString, target);
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/link-XXXXXX"));
        // replace() leaves targets without the marker as they are, so the relative ones can share
        // this line with the others.
        target.replace(QLatin1String("%1"), dir.path());
        // Only absolute targets are made as directories. The relative ones need not exist, because
        // a symbolic link may point to nothing, and linkTarget() reads the link without following
        // it.
        if (target.startsWith(QLatin1Char('/')))
            QVERIFY(QDir().mkpath(target));
        const QString linkDir = dir.filePath(QStringLiteral("links"));
        QVERIFY(QDir().mkpath(linkDir));
        CurrentDir cwd(dir.path());
        QVERIFY(cwd.ok());
        // false means the link was made.
        QCOMPARE(FileUtils::createDirLink(target, linkDir, QStringLiteral("the link")), false);
        QCOMPARE(linkTarget(linkDir + QStringLiteral("/the link")), target);
        // One entry is expected, under a name with a blank in it. A target or name split at its
        // blanks would leave other links here, and QDir::System makes sure that dangling ones are
        // listed too.
        QCOMPARE(QDir(linkDir).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
            QStringList { "the link" });
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("pwned"))));
    }

    void createDirLinkReplacesLinkToDirectory()
    {
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/link-XXXXXX"));
        QVERIFY(makeTree(dir.path(), { "first/", "second/", "link -> first" }));
        // Given an existing link to a directory, plain ln would follow it and put the new link
        // inside "first". The expected tree has "first/" still empty and "link" itself pointing to
        // the new target.
        QCOMPARE(FileUtils::createDirLink(
                     dir.filePath(QStringLiteral("second")), dir.path(), QStringLiteral("link")),
            false);
        QCOMPARE(treeOf(dir.path()),
            (QStringList {
                "first/", "link -> " + dir.filePath(QStringLiteral("second")), "second/" }));
    }

    void createDirLinkFailsWithoutDirectory()
    {
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/link-XXXXXX"));
        // The directory that should hold the link is missing, so the call reports failure, which
        // is true for this method, and does not make the directory.
        QCOMPARE(FileUtils::createDirLink(
                     dir.path(), dir.filePath(QStringLiteral("missing")), QStringLiteral("link")),
            true);
        QVERIFY(treeOf(dir.path()).isEmpty());
    }

    void createDirLinkWithoutLn()
    {
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/link-XXXXXX"));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("empty-bin"))));
        const QByteArray path = qgetenv("PATH");
        // PATH now names only an empty directory, so a program looked up by its bare name cannot
        // be found.
        qputenv("PATH", QFile::encodeName(dir.filePath(QStringLiteral("empty-bin"))));
        const bool result
            = FileUtils::createDirLink(dir.path(), dir.path(), QStringLiteral("link"));
        // PATH is put back before the first comparison, because a failing QCOMPARE leaves the
        // function at once and the tests after it would run without their programs.
        qputenv("PATH", path);
        // ln that cannot be started reads as "not failed", like a link that was made.
        QCOMPARE(result, false);
        QCOMPARE(treeOf(dir.path()), QStringList { "empty-bin/" });
    }

    // ---- directory trees ----

    void rmPath_data()
    {
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QString>("name");
        // What must remain of the row's own tree. The test adds "outside/" and "outside/keep" to
        // it for all rows, so removing anything beyond a link to the outside directory makes any
        // row fail.
        QTest::addColumn<QStringList>("left");
        // Beside the tree lies "outside/" with "outside/keep".
        QTest::newRow("ordinary tree")
            << QStringList { "a/f", "a/s/g", "a/s/t/", "a/z" } << "a" << QStringList();
        QTest::newRow("trailing slash") << QStringList { "a/f", "a/s/g" } << "a/" << QStringList();
        // One slash is left after the path rule; the directory it names still goes.
        QTest::newRow("two trailing slashes")
            << QStringList { "a/f", "a/s/g" } << "a//" << QStringList();
        // Hidden entries are not seen by the removal. So a/s/.h stays, the directories a/s and a
        // cannot be removed because they are not empty, and the rest, a/f and all of a/t, is gone.
        QTest::newRow("hidden entry keeps its directories") << QStringList { "a/f", "a/s/.h",
            "a/t/g" } << "a" << QStringList { "a/", "a/s/", "a/s/.h" };
        // Links are removed as links, at the top and further down. Were they followed,
        // outside/keep would be lost.
        QTest::newRow("link to an outside directory") << QStringList { "a/f", "a/out -> ../outside",
            "a/s/deep -> ../../outside" } << "a" << QStringList();
        QTest::newRow("single file")
            << QStringList { "a/f", "a/g" } << "a/f" << QStringList { "a/", "a/g" };
        QTest::newRow("link to a file")
            << QStringList { "a/f", "a/l -> f" } << "a/l" << QStringList { "a/", "a/f" };
        // "out/" would name the directory behind the link; the link itself goes.
        QTest::newRow("link to a directory, two trailing slashes") << QStringList { "a/f",
            "a/out -> ../outside" } << "a/out//" << QStringList { "a/", "a/f" };
        QTest::newRow("missing") << QStringList { "a/f" } << "b" << QStringList { "a/", "a/f" };
    }

    void rmPath()
    {
        QFETCH(QStringList, tree);
        QFETCH(QString, name);
        QFETCH(QStringList, left);
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/rmpath-XXXXXX"));
        QVERIFY(makeTree(dir.path(), QStringList { "outside/keep" } + tree));
        FileUtils::rmPath(dir.path() + QLatin1Char('/') + name);
        // The entries common to all rows are added here, and the list is sorted again because
        // treeOf() returns its result sorted.
        left << QStringLiteral("outside/") << QStringLiteral("outside/keep");
        left.sort();
        QCOMPARE(treeOf(dir.path()), left);
    }

    void fileCount_data()
    {
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QString>("name");
        // A file counts once for each way that leads to it. With a/x/to-y -> ../y and a/y/to-x ->
        // ../x these are a/x/f, a/x/to-y/g, a/y/g and a/y/to-x/f, so two files give 4. The search
        // stops where a link would lead back to a directory it is already in.
        QTest::addColumn<int>("count");
        QTest::newRow("three files in two levels")
            << QStringList { "a/f", "a/s/g", "a/s/h" } << "a" << 3;
        QTest::newRow("single file") << QStringList { "a/f" } << "a/f" << 1;
        QTest::newRow("missing") << QStringList { "a/f" } << "b" << 0;
        QTest::newRow("empty directories") << QStringList { "a/s/", "a/t/u/" } << "a" << 0;
        QTest::newRow("hidden entries left out")
            << QStringList { "a/f", "a/.h", "a/.d/g" } << "a" << 1;
        QTest::newRow("link to a file counts") << QStringList { "a/f", "a/l -> f" } << "a" << 2;
        QTest::newRow("dangling link left out") << QStringList { "a/f", "a/l -> gone" } << "a" << 1;
        QTest::newRow("link to an outside directory followed")
            << QStringList { "a/f", "a/o -> ../o", "o/x", "o/y" } << "a" << 3;
        // The link a/s/up leads to a, which is already being searched, so it is not entered. The
        // files a/f and a/s/g remain, which makes 2.
        QTest::newRow("cycle back to the top")
            << QStringList { "a/f", "a/s/g", "a/s/up -> .." } << "a" << 2;
        QTest::newRow("cycle to itself") << QStringList { "a/f", "a/self -> ." } << "a" << 1;
        // Each link is followed until it would lead back to a directory further up.
        QTest::newRow("two links into each other")
            << QStringList { "a/x/f", "a/x/to-y -> ../y", "a/y/g", "a/y/to-x -> ../x" } << "a" << 4;
        // The link leads to a directory beside it and not to one further up, so it is entered:
        // a/lnk/f and a/x/f are the same file counted twice.
        QTest::newRow("link beside the directory it leads to")
            << QStringList { "a/x/f", "a/lnk -> x" } << "a" << 2;
    }

    void fileCount()
    {
        QFETCH(QStringList, tree);
        QFETCH(QString, name);
        QFETCH(int, count);
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/count-XXXXXX"));
        QVERIFY(makeTree(dir.path(), tree));
        const QString path = dir.path() + QLatin1Char('/') + name;
        QCOMPARE(FileUtils::fileCount(path), count);
        // Starting at 10 shows that fileCounter() adds to the caller's number and does not reset
        // it: with three files the counter ends at 13.
        int counter = 10;
        FileUtils::fileCounter(path, &counter);
        QCOMPARE(counter, 10 + count);
        // A null counter must be accepted. There is no result to compare, so getting past this
        // line is the check.
        FileUtils::fileCounter(path, nullptr);
    }

    void enumFiles_data()
    {
        // The list serves two purposes: its entries are wildcard patterns for names, and a file's
        // suffix must also be among them. "txt" alone, as a pattern, matches only a file called
        // exactly that, and "*.txt" alone lets a.txt through but does not contain its suffix
        // "txt". A useful list needs both kinds of entry.
        QTest::addColumn<QStringList>("suffixes");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("star and txt")
            << QStringList { "*", "txt" } << QStringList { "a.txt", "b.TXT", "sub/d.txt" };
        QTest::newRow("txt alone finds nothing") << QStringList { "txt" } << QStringList();
        QTest::newRow("star and log") << QStringList { "*", "log" } << QStringList { "c.log" };
        QTest::newRow("pattern without a suffix entry") << QStringList { "*.txt" } << QStringList();
        // The pattern is applied to directory names as well. "sub" does not match "*.txt", so
        // sub/d.txt is not reached, while "*" in the first row lets it in.
        QTest::newRow("pattern keeps out the subdirectory")
            << QStringList { "*.txt", "txt" } << QStringList { "a.txt", "b.TXT" };
        QTest::newRow("star alone") << QStringList { "*" } << QStringList();
        QTest::newRow("upper-case suffix")
            << QStringList { "*", "TXT" } << QStringList { "a.txt", "b.TXT", "sub/d.txt" };
    }

    void enumFiles()
    {
        QFETCH(QStringList, suffixes);
        QFETCH(QStringList, found);
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/enum-XXXXXX"));
        const QString root = tempRoot(dir);
        // The last three entries must not turn up in any row: a link to a file, a link to a
        // directory and a hidden file, even though two of the names end in ".txt".
        QVERIFY(makeTree(root,
            { "a.txt", "b.TXT", "c.log", "sub/d.txt", "link.txt -> a.txt", "linkdir -> sub",
                ".hidden.txt" }));
        QStringList result { "kept" };
        FileUtils::enumFiles(root, suffixes, result);
        // The order is part of the check: what the caller already had comes first, then the files
        // of the directory itself, then those of its subdirectory.
        QCOMPARE(result, QStringList { "kept" } + prefixed(root + QLatin1Char('/'), found));
    }

    void enumFilesOfMissingDirectory()
    {
        QStringList result { "kept" };
        FileUtils::enumFiles(
            BrivonTest::homeDir() + QStringLiteral("/missing"), { "*", "txt" }, result);
        QCOMPARE(result, QStringList { "kept" });
    }

    void copyPath_data()
    {
        QTest::addColumn<QStringList>("targetTree");
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<bool>("result");
        // The expected tree of the target directory alone, relative to t/new. The last column
        // tells by its content where the file f came from: "s/f" was copied, "t/new/f" was there
        // before.
        QTest::addColumn<QStringList>("copied");
        QTest::addColumn<QByteArray>("fContent");
        // The source "s" holds f, .hidden, sub/g and sub/deeper/h; the target is "t/new".
        const QStringList full { "f", "sub/", "sub/deeper/", "sub/deeper/h", "sub/g" };
        QTest::newRow("new target") << QStringList() << false << true << full << QByteArray("s/f");
        // The existing f ends the copying with false, and the target holds nothing from sub/. The
        // old file keeps its content.
        QTest::newRow("existing file, no overwrite")
            << QStringList { "t/new/f" } << false << false << QStringList { "f" }
            << QByteArray("t/new/f");
        QTest::newRow("existing file, overwrite") << QStringList { "t/new/f", "t/new/sub/g" }
                                                  << true << true << full << QByteArray("s/f");
        // The target is merged with the source and not replaced, so a file that exists only in the
        // target stays. The source's .hidden is missing from all expected trees, because hidden
        // entries are not copied.
        QTest::newRow("existing tree, other files kept")
            << QStringList { "t/new/other" } << false << true << QStringList { "other" } + full
            << QByteArray("s/f");
    }

    void copyPath()
    {
        QFETCH(QStringList, targetTree);
        QFETCH(bool, overwrite);
        QFETCH(bool, result);
        QFETCH(QStringList, copied);
        QFETCH(QByteArray, fContent);
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/copypath-XXXXXX"));
        QVERIFY(makeTree(dir.path(),
            QStringList { "s/f", "s/.hidden", "s/sub/g", "s/sub/deeper/h" } + targetTree));
        const QString target = dir.filePath(QStringLiteral("t/new"));
        QCOMPARE(FileUtils::copyPath(dir.filePath(QStringLiteral("s")), target, overwrite), result);
        copied.sort();
        QCOMPARE(treeOf(target), copied);
        QCOMPARE(BrivonTest::readFile(target + QStringLiteral("/f")), fContent);
        // Read only after success, because a refused copy leaves out the subdirectories. The
        // content is the file's own path from makeTree(), which proves that the deepest file came
        // over whole.
        if (result)
            QCOMPARE(BrivonTest::readFile(target + QStringLiteral("/sub/deeper/h")),
                QByteArray("s/sub/deeper/h"));
    }

    void copyPathOfMissingSourceMakesTarget()
    {
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/copypath-XXXXXX"));
        // A missing source is not an error: the call returns true and leaves an empty target with
        // its parents. The result alone therefore does not show that anything was copied.
        QVERIFY(FileUtils::copyPath(
            dir.filePath(QStringLiteral("missing")), dir.filePath(QStringLiteral("t/new")), false));
        QCOMPARE(treeOf(dir.path()), (QStringList { "t/", "t/new/" }));
    }

    void copyPathFollowsLinksOnceAroundCycle()
    {
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/copypath-XXXXXX"));
        // Every kind of link is present: up leads back to a directory further up, out leads
        // outside the tree, lf leads to a file and alias to a directory beside it. The expected
        // tree contains no arrow, so what is copied arrives as real files and directories.
        QVERIFY(makeTree(dir.path(),
            { "s/f", "s/sub/g", "s/sub/up -> ..", "s/out -> ../o", "o/x", "s/lf -> f",
                "s/alias -> sub" }));
        QVERIFY(FileUtils::copyPath(
            dir.filePath(QStringLiteral("s")), dir.filePath(QStringLiteral("t")), false));
        // The outside directory is copied as a directory, the link back into the tree is
        // not; a link to a directory beside it is copied as a directory, and so is that one.
        QCOMPARE(treeOf(dir.filePath(QStringLiteral("t"))),
            (QStringList { "alias/", "alias/g", "f", "lf", "out/", "out/x", "sub/", "sub/g" }));
        QCOMPARE(BrivonTest::readFile(dir.filePath(QStringLiteral("t/lf"))), QByteArray("s/f"));
    }

    void getPathListInDirRecursively_data()
    {
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QString>("name");
        // The order here is the order of the result and is not sorted: files of a directory first,
        // then each subdirectory with its content before its own name, and the starting directory
        // last. Removing things in this order would find each directory already emptied.
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("content before directory")
            << QStringList { "a/f", "a/s/g" } << "a" << QStringList { "a/f", "a/s/g", "a/s", "a" };
        QTest::newRow("trailing slash")
            << QStringList { "a/f" } << "a/" << QStringList { "a/f", "a" };
        // Hidden entries are listed here, unlike in fileCount(), and an empty directory such as
        // a/.d appears by its own name.
        QTest::newRow("hidden and empty entries") << QStringList { "a/f", "a/.h", "a/.d/",
            "a/s/g" } << "a" << QStringList { "a/.h", "a/f", "a/.d", "a/s/g", "a/s", "a" };
        // The dangling link is listed among the files, while fileCount() leaves such a link out.
        // The length of this list and that count are not interchangeable.
        QTest::newRow("dangling link listed as a file")
            << QStringList { "a/f", "a/l -> gone" } << "a" << QStringList { "a/f", "a/l", "a" };
        // The listing goes through the link, so a/o/x names a file that really lies outside a.
        // Code that changes or removes the listed paths must keep this in mind.
        QTest::newRow("link to an outside directory") << QStringList { "a/f", "a/o -> ../o",
            "o/x" } << "a" << QStringList { "a/f", "a/o/x", "a/o", "a" };
        QTest::newRow("cycle") << QStringList { "a/f", "a/s/up -> ..", "a/s/g" } << "a"
                               << QStringList { "a/f", "a/s/g", "a/s", "a" };
        QTest::newRow("link beside the directory it leads to") << QStringList { "a/x/f",
            "a/lnk -> x" } << "a" << QStringList { "a/lnk/f", "a/lnk", "a/x/f", "a/x", "a" };
        // Only a directory gives a list. A single file gives an empty one, just like a missing
        // name, although fileCount() counts such a file as 1.
        QTest::newRow("file") << QStringList { "a/f" } << "a/f" << QStringList();
        QTest::newRow("missing") << QStringList { "a/f" } << "b" << QStringList();
    }

    void getPathListInDirRecursively()
    {
        QFETCH(QStringList, tree);
        QFETCH(QString, name);
        QFETCH(QStringList, paths);
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/paths-XXXXXX"));
        const QString root = tempRoot(dir);
        QVERIFY(makeTree(root, tree));
        QCOMPARE(FileUtils::getPathListInDirRecursively(root + QLatin1Char('/') + name),
            prefixed(root + QLatin1Char('/'), paths));
    }

    // removeFilesInDir takes the files and links straight inside a directory,
    // removeDirectoryInDir everything below it; both keep the directory itself, follow
    // no link out of it and take a missing directory for done.
    void removeInDir_data()
    {
        // Chooses the method: true for removeDirectoryInDir(), false for removeFilesInDir(). Both
        // run on similar trees in which links lead to o/, so the entry o/keep shows whether a link
        // was followed.
        QTest::addColumn<bool>("directories");
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QStringList>("left");
        // A dangling link is not listed without QDir::System, so it stays.
        QTest::newRow("removeFilesInDir")
            << false
            << QStringList { "top/f", "top/.h", "top/l -> f", "top/out -> ../o",
                   "top/dangling -> gone", "top/sub/g", "top/.hidden-dir/", "o/keep" }
            << QStringList { "o/", "o/keep", "top/", "top/.hidden-dir/", "top/dangling -> gone",
                   "top/sub/", "top/sub/g" };
        QTest::newRow("removeDirectoryInDir")
            << true
            << QStringList { "top/f", "top/.h", "top/a/b/c/g", "top/a/.x", "top/a/b/.y/", "top/d/",
                   "top/out -> ../o", "top/a/in -> ../../o", "o/keep" }
            << QStringList { "o/", "o/keep", "top/" };
    }

    void removeInDir()
    {
        QFETCH(bool, directories);
        QFETCH(QStringList, tree);
        QFETCH(QStringList, left);
        // Both methods are called with ignoreErrors set to false, so a failure inside would come
        // back as false and not be passed over.
        const auto remove = [directories](const QString &path) {
            return directories ? FileUtils::removeDirectoryInDir(path, false)
                               : FileUtils::removeFilesInDir(path, false);
        };
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/rmin-XXXXXX"));
        QVERIFY(makeTree(dir.path(), tree));
        QVERIFY(remove(dir.filePath(QStringLiteral("top"))));
        QCOMPARE(treeOf(dir.path()), left);
        QVERIFY(remove(dir.filePath(QStringLiteral("missing"))));
    }

    void removeFilesInDirFailure_data()
    {
        QTest::addColumn<bool>("ignoreErrors");
        QTest::addColumn<bool>("warnings");
        QTest::newRow("stops") << false << false;
        QTest::newRow("goes on") << true << false;
        QTest::newRow("stops, warnings on") << false << true;
        QTest::newRow("goes on, warnings on") << true << true;
    }

    void removeFilesInDirFailure()
    {
        QFETCH(bool, ignoreErrors);
        QFETCH(bool, warnings);
        // procfs refuses every unlink, also for root.
        const QString fdinfo = QStringLiteral("/proc/self/fdinfo");
        // Entry 0 is the standard input of this process. It has to be listed beforehand, because
        // the checks below use it as the file that could not be removed.
        const QStringList before = QDir(fdinfo).entryList(QDir::Files);
        QVERIFY(before.contains(QStringLiteral("0")));
        // The capture is tied to one logging category, and the second argument says whether its
        // warnings are on. With them off, the failure must show only in the return value.
        MessageCapture capture("brivon.fileutils", warnings);
        const bool result = FileUtils::removeFilesInDir(fdinfo, ignoreErrors);
        const QStringList messages = capture.finish();
        // With ignoreErrors the call returns true even though nothing could be removed, so true
        // then says nothing about the directory being empty.
        QCOMPARE(result, ignoreErrors);
        QVERIFY(QDir(fdinfo).entryList(QDir::Files).contains(QStringLiteral("0")));
        if (!warnings) {
            QCOMPARE(messages, QStringList());
            return;
        }
        QVERIFY(!messages.isEmpty());
        // Without ignoreErrors the first refusal ends the work, which gives exactly one message.
        // When it goes on, their number depends on how many descriptors are open, so it is not
        // checked.
        if (!ignoreErrors)
            QCOMPARE(messages.size(), 1);
        // Entry 0 comes first in the listing, so the first message must name it. The reason after
        // the colon is the system's own text, which may differ between machines, and is only
        // required not to be empty.
        const QRegularExpression text(
            QStringLiteral("^Cannot remove file \"/proc/self/fdinfo/0\": .+$"));
        QVERIFY2(text.match(messages.first()).hasMatch(), qPrintable(messages.first()));
    }

    void removeDirectoryInDirEmptyName()
    {
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/rmdirs-XXXXXX"));
        QVERIFY(makeTree(dir.path(), { "f", "sub/g" }));
        CurrentDir cwd(dir.path());
        QVERIFY(cwd.ok());
        // QDir takes an empty name for the working directory, which holds files here. The call
        // must return true and leave them alone, so the empty name is not passed on in that sense.
        QVERIFY(FileUtils::removeDirectoryInDir(QString(), false));
        QCOMPARE(treeOf(dir.path()), (QStringList { "f", "sub/", "sub/g" }));
    }

    void removeDirectoryInDirFailure_data()
    {
        QTest::addColumn<bool>("ignoreErrors");
        QTest::newRow("stops") << false;
        QTest::newRow("goes on") << true;
    }

    void removeDirectoryInDirFailure()
    {
        QFETCH(bool, ignoreErrors);
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/rmdirs-XXXXXX"));
        // top/a will be kept from removal by the FIFO made below, while top/b can be cleared
        // completely. This separates what an error stops from what is still done.
        QVERIFY(makeTree(dir.path(), { "top/a/", "top/b/g", "top/b/c/h" }));
        // A FIFO is neither a file nor a link, so it stays and keeps its directory.
        const QString fifo = dir.filePath(QStringLiteral("top/a/fifo"));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        MessageCapture capture("brivon.fileutils", true);
        const bool result
            = FileUtils::removeDirectoryInDir(dir.filePath(QStringLiteral("top")), ignoreErrors);
        const QStringList messages = capture.finish();
        QCOMPARE(result, ignoreErrors);
        QVERIFY(QFileInfo::exists(fifo));
        // The message carries the error as a number and not as text, so the comparison does not
        // depend on the language of the system. ENOTEMPTY is what removing a directory gives while
        // the FIFO is still in it.
        const QString expected = QStringLiteral("Cannot remove directory \"%1\": error no: %2")
                                     .arg(dir.filePath(QStringLiteral("top/a")))
                                     .arg(ENOTEMPTY);
        // Only the presence of the message is required at this point. When it is missing, all
        // captured messages are printed to show what was reported instead.
        QVERIFY2(messages.contains(expected), qPrintable(messages.join(QLatin1Char('\n'))));
        // Holds in both rows: even the call that stops at an error has already removed this file.
        // A return value of false therefore does not mean that the tree is untouched.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("top/b/g"))));
        // Only the call that goes on leaves a state worth fixing in full: one message, and of the
        // whole tree just top/a with its FIFO. There is no message about top, because that
        // directory is meant to stay.
        if (ignoreErrors) {
            QCOMPARE(messages, QStringList { expected });
            QCOMPARE(treeOf(dir.path()), (QStringList { "top/", "top/a/", "top/a/fifo" }));
        }
    }

    void getFileListInDir()
    {
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/list-XXXXXX"));
        QVERIFY(makeTree(dir.path(), { "b", "A", ".h", "sub/f", "link -> b", "dirlink -> sub" }));
        // The result holds bare names in sorted order. The link to a file counts as a file, the
        // link to a directory does not, and the hidden file is left out.
        QCOMPARE(FileUtils::getFileListInDir(dir.path()), (QStringList { "A", "b", "link" }));
        QCOMPARE(
            FileUtils::getFileListInDir(dir.filePath(QStringLiteral("missing"))), QStringList());
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the code that moc generates for it has to be
// included at the end, once the class is complete. Without that include the program would not
// link.
BRIVON_TEST_MAIN(TestFileUtils)
#include "tst_fileutils.moc"
