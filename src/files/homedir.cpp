// SPDX-License-Identifier: LGPL-2.1-or-later
#include "homedir_p.h"

#include "constants_p.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

QString homeFromUserDatabase()
{
    long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 1024);
    for (;;) {
        struct passwd entry;
        struct passwd *found = nullptr;
        const int error = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || !found || !found->pw_dir || !*found->pw_dir)
            return QString();
        return QDir::cleanPath(QFile::decodeName(found->pw_dir));
    }
}

} // namespace

namespace BrivonPrivate {

QString homePath()
{
    if (!qEnvironmentVariableIsEmpty("HOME"))
        return QDir::homePath();
    const QString home = homeFromUserDatabase();
    return home.isEmpty() ? QDir::homePath() : home;
}

QString settingsFilePath()
{
    return homePath() + BrivonPrivate::kSettingsFileInHome;
}

} // namespace BrivonPrivate
