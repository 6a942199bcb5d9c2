// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_SETTINGSFILE_P_H
#define BRIVON_SETTINGSFILE_P_H

#include <QByteArray>
#include <QString>

class QSettings;

// The settings file the product's programs share, ~/.halvora/tolvane.cfg.
//
// QSettings reads by path, so the file is checked first and a file that is not this
// user's own regular file of sensible size (a FIFO would hang the read, a link could
// show another file) reads as empty. Writes from a host's thread must not wait for
// the disk, which QSettings does twice (its lock file and its save file): the one
// entry the library keeps there is written by an edit of the text, under a lock that
// QSettings' own lock file honours, and put in place by a rename.
namespace BrivonPrivate::SettingsFile {

// A QSettings reading the shared settings file, or reading nothing when the file is
// there but not one to read; the caller owns it.
QSettings *openForReading();

// Sets "section/entry" to value in the shared settings file, replacing the file
// atomically without flushing it, with mode 0644 (or its old mode, never writable
// by group or others). A file that is not this user's own regular file (a link, a
// FIFO, another user's file) is left as it is. Values that QSettings would escape,
// and files whose entry the edit does not recognise, are edited by QSettings in a
// private copy that then replaces the file; that rarer path waits for the disk.
// False when nothing was written, with *why saying why ("it is a symbolic link").
bool setValue(
    const QString &section, const QString &entry, const QString &value, QString *why = nullptr);

// The INI text with "entry=value" as the only entry of that name in [section]: in
// place of the first one there, or after the section's last line, or in a new section
// at the end. Null when the text spells the entry in a way this edit does not follow
// (a continued line, a line elsewhere that mentions it).
QByteArray withEntry(const QByteArray &ini, const QByteArray &section, const QByteArray &entry,
    const QByteArray &value);

} // namespace BrivonPrivate::SettingsFile

#endif
