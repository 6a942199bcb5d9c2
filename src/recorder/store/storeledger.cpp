// SPDX-License-Identifier: LGPL-2.1-or-later
#include "storeledger_p.h"

#include "fdwrite_p.h"
#include "homedir_p.h"
#include "uniquefd_p.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QList>
#include <QtGlobal>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Converts a ledger to and from lines of space-separated text, and moves that text to and from
// disk. Saving serializes into a temporary and renames it over the target; loading checks the
// opened file, reads it whole and hands it to the parser. Writer and parser share this tag and the
// order of the fields, so a change to one needs the same change in the other. Callers are not told
// of failures: a load gives an empty ledger, a save leaves the old file in place.
const char g_magic[] = "brivon-store-ledger 1";
// Some thousands of days fit; a larger file is not one of ours.
const qint64 g_maxLedgerBytes = 4 << 20;

// Writes *value even when it returns false (-5 for "-5", 0 for text that is no number), so parse
// fills a scratch record and keeps it only on success.
bool toNumber(const QByteArray &field, qint64 *value)
{
    bool ok = false;
    *value = field.toLongLong(&ok);
    return ok && *value >= 0;
}

bool toUnsigned(const QByteArray &field, quint64 *value)
{
    bool ok = false;
    *value = field.toULongLong(&ok);
    return ok;
}

bool readFully(int fd, QByteArray *bytes, qint64 size)
{
    // The cast to int cannot overflow: load has already held size to 4 MiB.
    bytes->resize(int(size));
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, bytes->data() + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        // End of file before size bytes means the file shrank after fstat; a cut text is refused,
        // not parsed.
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

namespace BrivonPrivate::StoreLedger {

QByteArray serialize(const Ledger &ledger)
{
    QByteArray text = QByteArray(g_magic) + ' ' + QByteArray::number(ledger.storeDevice) + ' '
        + QByteArray::number(ledger.storeInode) + '\n';
    if (ledger.anchor.isValid())
        text += "clock " + ledger.anchor.bootId + ' ' + QByteArray::number(ledger.anchor.bootNs)
            + ' ' + QByteArray::number(ledger.anchor.wallSec) + '\n';
    for (const DayTotals &day : ledger.days)
        text += "day " + day.name + ' ' + QByteArray::number(day.inode) + ' '
            + QByteArray::number(day.ctimeSec) + ' ' + QByteArray::number(day.ctimeNsec) + ' '
            + QByteArray::number(day.diskBytes) + ' ' + QByteArray::number(day.apparentBytes) + ' '
            + QByteArray::number(day.files) + ' ' + QByteArray::number(day.linkedFiles) + '\n';
    return text;
}

Ledger parse(const QByteArray &text)
{
    Ledger ledger;
    const QList<QByteArray> lines = text.split('\n');
    const QList<QByteArray> head = lines.value(0).split(' ');
    // The tag itself contains a space, so a good first line splits into four fields. A fresh
    // Ledger is returned because the device may already be filled in when the inode fails.
    if (head.size() != 4 || head.at(0) + ' ' + head.at(1) != g_magic
        || !toUnsigned(head.at(2), &ledger.storeDevice)
        || !toUnsigned(head.at(3), &ledger.storeInode))
        return Ledger();
    for (int i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines.at(i).split(' ');
        if (f.size() == 4 && f.at(0) == "clock" && !f.at(1).isEmpty()) {
            ClockAnchor anchor;
            anchor.bootId = f.at(1);
            if (toNumber(f.at(2), &anchor.bootNs) && toNumber(f.at(3), &anchor.wallSec))
                ledger.anchor = anchor;
        } else if (f.size() == 9 && f.at(0) == "day" && f.at(1).size() == 10) {
            DayTotals day;
            day.name = f.at(1);
            // Names must rise strictly, since listDays finds days by binary search: after
            // 2024-03-02, a line for 2024-03-02 or 2024-03-01 is dropped.
            if (toUnsigned(f.at(2), &day.inode) && toNumber(f.at(3), &day.ctimeSec)
                && toNumber(f.at(4), &day.ctimeNsec) && toNumber(f.at(5), &day.diskBytes)
                && toNumber(f.at(6), &day.apparentBytes) && toNumber(f.at(7), &day.files)
                && toNumber(f.at(8), &day.linkedFiles)
                && (ledger.days.empty() || ledger.days.back().name < day.name))
                ledger.days.push_back(day);
        }
    }
    return ledger;
}

QString pathFor(const QString &storeDir)
{
    // The path is cleaned first so that /a/b and /a//b/ share one ledger.
    const QByteArray key = QCryptographicHash::hash(
        QFile::encodeName(QDir::cleanPath(storeDir)), QCryptographicHash::Sha1)
                               .toHex()
                               .left(16);
    return BrivonPrivate::homePath() + QStringLiteral("/.halvora/.store-ledger-")
        + QString::fromLatin1(key);
}

Ledger load(const QString &path)
{
    // O_NONBLOCK keeps the open from hanging when a FIFO sits at the path.
    const UniqueFd fd(::open(
        QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isOpen())
        return Ledger();
    struct stat st;
    QByteArray text;
    // The checks use the open descriptor, so they describe the very file that is read, and the
    // size is bounded before readFully allocates for it.
    const bool ok = ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1
        && st.st_uid == ::geteuid() && st.st_size <= g_maxLedgerBytes
        && readFully(fd.get(), &text, st.st_size);
    return ok ? parse(text) : Ledger();
}

void save(const QString &path, const Ledger &ledger)
{
    // With the process id, gives each save in this process its own temporary name, also across
    // threads.
    static QBasicAtomicInt serial = Q_BASIC_ATOMIC_INITIALIZER(0);
    const QByteArray file = QFile::encodeName(path);
    const QByteArray temporary = file + ".new-" + QByteArray::number(::getpid()) + '-'
        + QByteArray::number(serial.fetchAndAddRelaxed(1));
    const int fd = ::open(temporary.constData(),
        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        // A temporary that a killed process left under the same name.
        if (errno == EEXIST)
            ::unlink(temporary.constData());
        return;
    }
    const QByteArray text = serialize(ledger);
    const bool written = BrivonPrivate::writeAll(fd, text.constData(), text.size());
    // close comes first so that the descriptor is released even after a failed write, and its own
    // error also stops the rename.
    if (::close(fd) == 0 && written && ::rename(temporary.constData(), file.constData()) == 0)
        return;
    ::unlink(temporary.constData());
}

} // namespace BrivonPrivate::StoreLedger
