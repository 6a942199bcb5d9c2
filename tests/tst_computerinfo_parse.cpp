// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testharness.h"

#include "commandpath_p.h"
#include "netinterfaces_p.h"
#include "parse/blockdevice_p.h"
#include "parse/cpuinfo_p.h"
#include "parse/osrelease_p.h"
#include "parse/pcilisting_p.h"
#include "parse/userdirs_p.h"

#include <QCryptographicHash>

// The declarations let the enums travel through QVariant, which the data columns below rely on.
// They must stand at file scope, ahead of the first addColumn() that uses them.
Q_DECLARE_METATYPE(ComputerInfo::OS_TYPE)
Q_DECLARE_METATYPE(ComputerInfo::DESKTOP_TYPE)
Q_DECLARE_METATYPE(ComputerInfo::CPU_ARCH_TYPE)

// The text parsers behind ComputerInfo, fed with text only.
class TestComputerInfoParse : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The parser takes the two keys as arguments, so the same code serves os-release and
    // lsb-release. The rows fix how a line is cut and which line counts.
    void releaseLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("nameKey");
        QTest::addColumn<QString>("versionKey");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("version");
        // Quotes are still part of the value at this stage. ComputerInfo reports the name without
        // them, so they have to be removed after this parser.
        QTest::newRow("os-release quoted") << "NAME=\"Ubuntu\"\nVERSION_ID=\"22.04\"\nID=ubuntu\n"
                                           << "NAME"
                                           << "VERSION_ID"
                                           << "\"Ubuntu\""
                                           << "\"22.04\"";
        QTest::newRow("lsb-release")
            << "DISTRIB_ID=UOS\nDISTRIB_RELEASE=20\nDISTRIB_DESCRIPTION=\"UOS 20\""
            << "DISTRIB_ID"
            << "DISTRIB_RELEASE"
            << "UOS"
            << "20";
        // Blanks are trimmed on both sides of the separator, so "  NAME " still equals the key
        // NAME.
        QTest::newRow("blanks around key and value") << "  NAME =  Deepin \n"
                                                     << "NAME"
                                                     << "VERSION_ID"
                                                     << "Deepin"
                                                     << "";
        // The line is split at every "=" and only the second piece is used: "NAME=a=b" gives "a",
        // and "b" is lost.
        QTest::newRow("value cut at second =") << "NAME=a=b\n"
                                               << "NAME"
                                               << "VERSION_ID"
                                               << "a"
                                               << "";
        QTest::newRow("later line wins") << "NAME=first\nNAME=second\n"
                                         << "NAME"
                                         << "VERSION_ID"
                                         << "second"
                                         << "";
        // None of the three lines may match: one differs in case, one merely ends in NAME, and
        // VERSION is shorter than VERSION_ID.
        QTest::newRow("keys compare exactly") << "name=lower\nPRETTY_NAME=pretty\nVERSION=1\n"
                                              << "NAME"
                                              << "VERSION_ID"
                                              << ""
                                              << "";
    }
    void releaseLines()
    {
        QFETCH(QString, text);
        QFETCH(QString, nameKey);
        QFETCH(QString, versionKey);
        // Both strings start empty, so a key that does not occur shows up as an empty result.
        QString name, version;
        // A text with a final newline splits into one extra empty line, so the parser also has to
        // cope with a line that has no "=".
        BrivonPrivate::parseReleaseLines(
            text.split(QLatin1Char('\n')), nameKey, versionKey, &name, &version);
        QTEST(name, "name");
        QTEST(version, "version");
    }

    // Names are matched by how they begin, ignoring case. Where one known name begins another, the
    // longer has to be tried first, and several rows guard that order.
    void osType_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<ComputerInfo::OS_TYPE>("type");
        QTest::newRow("Ubuntu") << "Ubuntu" << ComputerInfo::OS_UBUNTU;
        QTest::newRow("ubuntu lower case") << "ubuntu" << ComputerInfo::OS_UBUNTU;
        // "UbuntuKylin" also begins with "Ubuntu", so testing the short name first would report
        // the wrong type.
        QTest::newRow("UbuntuKylin before Ubuntu") << "UbuntuKylin" << ComputerInfo::OS_UBUNTUKYLIN;
        QTest::newRow("Kubuntu") << "Kubuntu" << ComputerInfo::OS_KUBUNTU;
        // The text after the known beginning is ignored: "NeoKylin Linux Desktop" is still
        // recognised. "Kylin" inside it must not decide, as it is not at the start.
        QTest::newRow("neokylin") << "NeoKylin Linux Desktop" << ComputerInfo::OS_NEOKYLIN;
        QTest::newRow("Kylin") << "Kylin" << ComputerInfo::OS_KYLIN;
        QTest::newRow("Kylin Linux Advanced Server")
            << "Kylin Linux Advanced Server" << ComputerInfo::OS_KYLIN;
        // The blank makes the difference between this row and the next: "CentOSLinux" has a type
        // of its own, while "CentOS Linux" only begins with "CentOS".
        QTest::newRow("CentOSLinux before CentOS") << "CentOSLinux" << ComputerInfo::OS_CENTOSLINUX;
        QTest::newRow("CentOS Linux with blank") << "CentOS Linux" << ComputerInfo::OS_CENTOS;
        // "neon" occurs in the name but not at its start, so a search anywhere in the text would
        // wrongly report OS_NEON.
        QTest::newRow("KDE neon does not begin with neon")
            << "KDE neon" << ComputerInfo::OS_UNKNOWN;
        QTest::newRow("neon") << "neon" << ComputerInfo::OS_NEON;
        QTest::newRow("Debian GNU/Linux") << "Debian GNU/Linux" << ComputerInfo::OS_DEBIAN;
        QTest::newRow("Deepin") << "Deepin" << ComputerInfo::OS_DEEPIN;
        QTest::newRow("uos") << "UOS" << ComputerInfo::OS_UOS;
        // "archlinux" begins with "arch" too, so it needs the earlier test. "Arch Linux" in the
        // next row has a blank and falls through to the shorter name.
        QTest::newRow("archlinux before arch") << "archlinux" << ComputerInfo::OS_ARCHLINUX;
        QTest::newRow("Arch Linux") << "Arch Linux" << ComputerInfo::OS_ARCH;
        // Leap and Tumbleweed must be tried before plain openSUSE, which begins both names.
        QTest::newRow("openSUSE Leap") << "openSUSE Leap" << ComputerInfo::OS_OPENSUSE_LEAP;
        QTest::newRow("openSUSE Tumbleweed")
            << "openSUSE Tumbleweed" << ComputerInfo::OS_OPENSUSE_TUMBLEWEED;
        QTest::newRow("openSUSE") << "openSUSE" << ComputerInfo::OS_OPENSUSE;
        QTest::newRow("NFS Desktop") << "NFS Desktop" << ComputerInfo::OS_NFS_DESKTOP;
        QTest::newRow("Mx") << "MX Linux" << ComputerInfo::OS_MX;
        QTest::newRow("Fedora") << "Fedora Linux" << ComputerInfo::OS_FEDORA;
        // An empty name must end as unknown; it would be a mistake to treat it as the beginning of
        // a known one.
        QTest::newRow("empty") << "" << ComputerInfo::OS_UNKNOWN;
        QTest::newRow("unknown") << "Gentoo" << ComputerInfo::OS_UNKNOWN;
    }
    void osType()
    {
        QFETCH(QString, name);
        QTEST(BrivonPrivate::osTypeFromName(name), "type");
    }

    // A release matches when it starts with three numbers joined by dots and a non-digit follows.
    // "6.1.0-18-amd64" gives 6, 1 and 0; the rest is ignored.
    void kernelRelease_data()
    {
        QTest::addColumn<QString>("release");
        QTest::addColumn<bool>("matched");
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("patch");
        QTest::newRow("kylin aarch64") << "4.19.90-24.4.ky10.aarch64" << true << 4 << 19 << 90;
        QTest::newRow("debian") << "6.1.0-18-amd64" << true << 6 << 1 << 0;
        // Nothing follows the last number, so the match fails and all three numbers stay 0 instead
        // of becoming 5, 15 and 0.
        QTest::newRow("bare needs a non-digit") << "5.15.0" << false << 0 << 0 << 0;
        QTest::newRow("two numbers") << "5.15-rc1" << false << 0 << 0 << 0;
        QTest::newRow("not at the start") << "v5.15.0-x" << false << 0 << 0 << 0;
    }
    void kernelRelease()
    {
        QFETCH(QString, release);
        // The outputs start at 0 and the failing rows expect 0 again, so a failed match must not
        // leave a partly read version behind.
        int major = 0, minor = 0, patch = 0;
        QTEST(BrivonPrivate::parseKernelRelease(release, &major, &minor, &patch), "matched");
        QTEST(major, "major");
        QTEST(minor, "minor");
        QTEST(patch, "patch");
    }

    // The type comes from keywords found anywhere in the listing. The parser does not look for the
    // session that is currently selected.
    void desktopType_data()
    {
        QTest::addColumn<QString>("listing");
        QTest::addColumn<ComputerInfo::DESKTOP_TYPE>("type");
        // The current link points to GNOME in two lines, yet the next row expects KDE, because the
        // installed KDE sessions are found in the same text and outrank it.
        const QString gnomeCurrent = QStringLiteral(
            "x-session-manager - auto mode\n  link best version is /usr/bin/gnome-session\n"
            "  link currently points to /usr/bin/gnome-session\n"
            "/usr/bin/gnome-session - priority 50\n/usr/bin/startplasma-x11 - priority 40\n"
            "/usr/bin/startkde - priority 40\n");
        QTest::newRow("GNOME current, KDE installed: KDE")
            << gnomeCurrent << ComputerInfo::DESKTOP_KDE;
        QTest::newRow("DDE") << "/usr/bin/startdde - priority 90\n" << ComputerInfo::DESKTOP_DDE;
        QTest::newRow("MATE upper case") << "/usr/bin/MATE-session\n" << ComputerInfo::DESKTOP_MATE;
        QTest::newRow("Xfce") << "/usr/bin/xfce4-session - priority 40\n"
                              << ComputerInfo::DESKTOP_XFCE;
        // Both keywords are present and the result is Xfce. The parser's own order of keywords
        // settles this, so reordering its checks changes results.
        QTest::newRow("xfce over mate") << "/usr/bin/mate-session\n/usr/bin/xfce4-session\n"
                                        << ComputerInfo::DESKTOP_XFCE;
        // LXDE stands first in the listing and KDE after it, but LX still wins. A rule of "the
        // last line wins" would give KDE here.
        QTest::newRow("lx last") << "/usr/bin/startlxde\n/usr/bin/startkde\n"
                                 << ComputerInfo::DESKTOP_LX;
        QTest::newRow("jwm") << "/usr/bin/startjwm\n" << ComputerInfo::DESKTOP_JWM;
        QTest::newRow("cinnamon") << "/usr/bin/cinnamon-session\n"
                                  << ComputerInfo::DESKTOP_CINNAMON;
        QTest::newRow("nothing") << "" << ComputerInfo::DESKTOP_UNKNOWN;
        QTest::newRow("no keyword") << "/usr/bin/openbox-session\n"
                                    << ComputerInfo::DESKTOP_UNKNOWN;
    }
    void desktopType()
    {
        QFETCH(QString, listing);
        QTEST(BrivonPrivate::desktopTypeFromAlternatives(listing), "type");
    }

    // Expansion removes quotes, replaces variables and handles a leading tilde. It works on text
    // only, so none of these paths has to exist.
    void userDirsValue_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("expanded");
        QTest::newRow("usual line") << "\"$HOME/Desktop\""
                                    << "/home/alice/Desktop";
        QTest::newRow("braces") << "\"${HOME}/Schreibtisch\""
                                << "/home/alice/Schreibtisch";
        // An unknown variable becomes empty text, in braces or without, so the path then starts at
        // "/Desk".
        QTest::newRow("unset variable") << "${UNSET_VAR}/Desk"
                                        << "/Desk";
        QTest::newRow("unset plain variable") << "$UNSET_VAR/Desk"
                                              << "/Desk";
        QTest::newRow("single quotes removed") << "'$HOME/Desk'"
                                               << "/home/alice/Desk";
        // The tilde takes the home directory passed as an argument, not HOME from the environment.
        // The two differ in this test, so a mix-up becomes visible.
        QTest::newRow("leading tilde") << "~/Bureau"
                                       << "/home/tilde/Bureau";
        QTest::newRow("tilde alone") << "~"
                                     << "/home/tilde";
        // A tilde counts only as the first character, and only when it stands alone or a slash
        // follows; "~bob/x" in a later row stays as it is.
        QTest::newRow("tilde not leading") << "/x/~/y"
                                           << "/x/~/y";
        QTest::newRow("tilde user untouched") << "~bob/x"
                                              << "~bob/x";
        // The name stops at "-", so XDG_BASE is looked up and "-2/d" is appended to "/srv/base".
        // Reading the minus as part of the name would find no variable.
        QTest::newRow("name ends at non-name char") << "$XDG_BASE-2/d"
                                                    << "/srv/base-2/d";
        QTest::newRow("two variables") << "$XDG_BASE/$SUB"
                                       << "/srv/base/deep";
        // A dollar sign with no name after it is ordinary text, both in the middle and at the very
        // end of the value.
        QTest::newRow("dollar without name") << "/a$/b$"
                                             << "/a$/b$";
        // Without the closing brace there is no variable, although HOME is set; the text comes
        // back unchanged.
        QTest::newRow("unclosed brace") << "${HOME/x"
                                        << "${HOME/x";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("absolute") << "/data/desk"
                                  << "/data/desk";
        QTest::newRow("non-ASCII") << "\"$HOME/桌面\""
                                   << "/home/alice/桌面";
    }
    void userDirsValue()
    {
        QFETCH(QString, raw);
        // The environment is built by hand and starts empty, so variables set on the test machine
        // cannot change a result and UNSET_VAR is sure to be missing.
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), QStringLiteral("/home/alice"));
        env.insert(QStringLiteral("XDG_BASE"), QStringLiteral("/srv/base"));
        env.insert(QStringLiteral("SUB"), QStringLiteral("deep"));
        QTEST(BrivonPrivate::expandUserDirsValue(raw, QStringLiteral("/home/tilde"), env),
            "expanded");
    }

    // The value is the trimmed text between the first and the second colon. The return value tells
    // a line without a colon from one whose value is empty.
    void cpuLineValue_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("hasValue");
        QTest::addColumn<QString>("value");
        QTest::newRow("x86 model name") << "model name\t: Intel(R) Core(TM) i7-8550U CPU @ 1.80GHz"
                                        << true << "Intel(R) Core(TM) i7-8550U CPU @ 1.80GHz";
        // Text after the second colon is dropped, so "Kirin: 990 5G" shrinks to "Kirin".
        QTest::newRow("value with colon") << "Hardware\t: Kirin: 990 5G" << true << "Kirin";
        // A colon with nothing after it still counts as having a value, and that value is empty.
        QTest::newRow("empty value") << "flags\t:" << true << "";
        QTest::newRow("no colon") << "processor 0" << false << "";
    }
    void cpuLineValue()
    {
        QFETCH(QString, line);
        QString value;
        QTEST(BrivonPrivate::cpuLineValue(line, &value), "hasValue");
        QTEST(value, "value");
    }

    // /proc/cpuinfo is asked first and lscpu only where that gave nothing. Rows with an empty
    // lscpu column check the first source alone.
    void cpuModelAndVendor_data()
    {
        QTest::addColumn<QString>("cpuinfo");
        QTest::addColumn<QString>("lscpu");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("vendor");
        QTest::newRow("x86")
            << "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel Xeon\n"
            << ""
            << "Intel Xeon"
            << "GenuineIntel";
        // With no model name or vendor_id, the Hardware line supplies both answers. The
        // implementer number is not turned into a vendor here.
        QTest::newRow("arm board Hardware")
            << "processor\t: 0\nCPU implementer\t: 0x48\nHardware\t: Kirin990\n"
            << ""
            << "Kirin990"
            << "Kirin990";
        // No cpuinfo line here gives a model or a vendor, so both come from lscpu, with its
        // padding blanks removed.
        QTest::newRow("aarch64 lscpu fallback")
            << "processor\t: 0\nBogoMIPS\t: 100.00\nCPU implementer\t: 0x41\n"
            << "Architecture:        aarch64\nVendor ID:           ARM\nModel name:          "
               "Cortex-A72\n"
            << "Cortex-A72"
            << "ARM";
        // The cut at the second colon applies here too: "Acme X1: rev 2" gives "Acme X1" and
        // "Acme:Labs" gives "Acme".
        QTest::newRow("values holding a colon")
            << "vendor_id\t: Acme:Labs\nmodel name\t: Acme X1: rev 2\n"
            << ""
            << "Acme X1"
            << "Acme";
        // lscpu's model is also accepted under a key with an underscore in place of the blank.
        QTest::newRow("lscpu Model_name") << ""
                                          << "Model_name: Neoverse-N1\n"
                                          << "Neoverse-N1"
                                          << "";
        // An empty value does not end the search; the next line with the same key is used.
        QTest::newRow("empty model name skipped") << "model name\t:\nmodel name\t: Second\n"
                                                  << ""
                                                  << "Second"
                                                  << "";
        QTest::newRow("nothing") << "processor\t: 0\n"
                                 << "Architecture: aarch64\n"
                                 << ""
                                 << "";
    }
    void cpuModelAndVendor()
    {
        QFETCH(QString, cpuinfo);
        QFETCH(QString, lscpu);
        const QStringList c = cpuinfo.split(QLatin1Char('\n'));
        const QStringList l = lscpu.split(QLatin1Char('\n'));
        QString model = BrivonPrivate::cpuinfoModelName(c);
        // The parsers do not fall back by themselves, so the test chains them. Model and vendor
        // are decided separately, and one may come from cpuinfo while the other comes from lscpu.
        if (model.isEmpty())
            model = BrivonPrivate::lscpuModelName(l);
        QString vendor = BrivonPrivate::cpuinfoVendor(c);
        if (vendor.isEmpty())
            vendor = BrivonPrivate::lscpuVendor(l);
        QTEST(model, "model");
        QTEST(vendor, "vendor");
    }

    // Two numbers are read from cpuinfo and then looked up as a pair. Of the pairs tested, only
    // implementer 0x70 with revision 3 gives a model name.
    void implementerRevision_data()
    {
        QTest::addColumn<QString>("cpuinfo");
        QTest::addColumn<int>("implementer");
        QTest::addColumn<int>("revision");
        QTest::addColumn<QString>("phytium");
        QTest::newRow("FT2000A")
            << "CPU implementer\t: 0x70\nCPU architecture: 8\nCPU revision\t: 3\n"
            << 0x70 << 3 << "Phytium,FT2000A,4-Core";
        // The prefix is accepted in either case, and a plain decimal works as well: 0x70 is 7 * 16
        // = 112, so the next row must give the same model name.
        QTest::newRow("upper-case 0X") << "CPU implementer\t: 0X70\nCPU revision\t: 3\n"
                                       << 0x70 << 3 << "Phytium,FT2000A,4-Core";
        QTest::newRow("decimal implementer") << "CPU implementer\t: 112\nCPU revision\t: 3\n"
                                             << 112 << 3 << "Phytium,FT2000A,4-Core";
        QTest::newRow("other revision") << "CPU implementer\t: 0x70\nCPU revision\t: 1\n"
                                        << 0x70 << 1 << "";
        // Text that is not a number leaves 0 in both outputs, and that pair has no model name.
        QTest::newRow("not numbers") << "CPU implementer\t: ARM\nCPU revision\t: r3\n"
                                     << 0 << 0 << "";
        // The first processor's values are kept. Were the later ones taken, the pair would be 0x70
        // and 3 and a model name would appear.
        QTest::newRow("first values kept") << "CPU implementer\t: 0x41\nCPU revision\t: 4\n"
                                              "CPU implementer\t: 0x70\nCPU revision\t: 3\n"
                                           << 0x41 << 4 << "";
        QTest::newRow("x86") << "vendor_id\t: GenuineIntel\nmodel\t: 142\n" << 0 << 0 << "";
    }
    void implementerRevision()
    {
        QFETCH(QString, cpuinfo);
        // The outputs start at 0 because the x86 row has neither key and expects 0 for both.
        qint32 implementer = 0, revision = 0;
        BrivonPrivate::parseCpuImplementerRevision(
            cpuinfo.split(QLatin1Char('\n')), &implementer, &revision);
        // QTEST needs the same type as the data column, so the qint32 values are converted to int
        // for the comparison.
        QTEST(int(implementer), "implementer");
        QTEST(int(revision), "revision");
        QTEST(BrivonPrivate::phytiumModelName(implementer, revision), "phytium");
    }

    // The output of a tool is accepted as an architecture name only if, once trimmed, it is a
    // single printable ASCII word of at most 64 characters. Anything else gives an empty name.
    void architectureName_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("name");
        QTest::newRow("x86_64 with line feed") << "x86_64\n"
                                               << "x86_64";
        QTest::newRow("padded") << "  aarch64 \n\n"
                                << "aarch64";
        // The limit is tested from both sides: 64 characters pass unchanged, while 65 are refused
        // as a whole and not shortened.
        QTest::newRow("longest accepted")
            << QString(64, QLatin1Char('a')) << QString(64, QLatin1Char('a'));
        QTest::newRow("one too long") << QString(65, QLatin1Char('a')) << "";
        // 1 << 20 is 1,048,576 characters, a runaway output that must be refused like any other
        // overlong one.
        QTest::newRow("huge output") << QString(1 << 20, QLatin1Char('x')) << "";
        // Trimming removes only the outer line feed. The one between the words stays and makes the
        // text invalid, so the first line is not picked out.
        QTest::newRow("two lines") << "x86_64\naarch64\n"
                                   << "";
        QTest::newRow("blank inside") << "x86 64"
                                      << "";
        // The escape character stands in the middle of the text, where trimming does not reach it,
        // so the name is refused.
        QTest::newRow("control character") << "x86_64\x1b[2J"
                                           << "";
        QTest::newRow("DEL") << "x86_64\x7f"
                             << "";
        QTest::newRow("non-ASCII") << "x86_64\u00e9"
                                   << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void architectureName()
    {
        QFETCH(QString, output);
        QTEST(BrivonPrivate::cpuArchitectureName(output), "name");
    }

    // Case is treated differently by name: x86_64 and x86_32 match in any case, while i686 must be
    // in lower case.
    void archType_data()
    {
        QTest::addColumn<QString>("machine");
        QTest::addColumn<ComputerInfo::CPU_ARCH_TYPE>("type");
        QTest::newRow("x86_64") << "x86_64" << ComputerInfo::CPU_ARCH_X86_64;
        QTest::newRow("X86_64 any case") << "X86_64" << ComputerInfo::CPU_ARCH_X86_64;
        QTest::newRow("aarch64") << "aarch64" << ComputerInfo::CPU_ARCH_AARCH64;
        QTest::newRow("i686") << "i686" << ComputerInfo::CPU_ARCH_X86;
        QTest::newRow("I686 is case-sensitive") << "I686" << ComputerInfo::CPU_ARCH_UNKNOWN;
        QTest::newRow("x86_32") << "X86_32" << ComputerInfo::CPU_ARCH_X86;
        // A 32-bit ARM name has no type of its own and must not be taken for aarch64.
        QTest::newRow("armv7l") << "armv7l" << ComputerInfo::CPU_ARCH_UNKNOWN;
        QTest::newRow("empty") << "" << ComputerInfo::CPU_ARCH_UNKNOWN;
    }
    void archType()
    {
        QFETCH(QString, machine);
        QTEST(BrivonPrivate::cpuArchTypeFromName(machine), "type");
    }

    // Each line of the listing gets "/dev/" in front. Empty lines are not filtered, so code using
    // the list has to expect a bare "/dev/".
    void blockDevicePaths_data()
    {
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QStringList>("paths");
        // The text splits into "sda", "sr0" and an empty piece after the last newline, hence three
        // paths from two devices.
        QTest::newRow("final newline gives /dev/")
            << "sda\nsr0\n"
            << QStringList { "/dev/sda", "/dev/sr0", "/dev/" };
        QTest::newRow("no final newline") << "nvme0n1" << QStringList { "/dev/nvme0n1" };
        // Splitting an empty string still yields one empty piece, so even no output gives a list
        // of one entry.
        QTest::newRow("empty output") << "" << QStringList { "/dev/" };
    }
    void blockDevicePaths()
    {
        QFETCH(QString, listing);
        QTEST(BrivonPrivate::blockDevicePathsFromListing(listing), "paths");
    }

    // Every udev property of the record lands in its own field, and nothing else is filled.
    void udevPropertiesFillTheirFields()
    {
        // Each udev key is paired with a pointer to the member it must fill, so one loop can check
        // the whole mapping. A property newly read by the parser needs an entry here.
        const QList<QPair<const char *, QString ComputerInfo::BlockDevice::*>> mapped = {
            { "DEVNAME", &ComputerInfo::BlockDevice::name },
            { "ID_FS_TYPE", &ComputerInfo::BlockDevice::fsType },
            { "ID_MODEL", &ComputerInfo::BlockDevice::model },
            { "ID_SERIAL", &ComputerInfo::BlockDevice::serial },
            { "DEVTYPE", &ComputerInfo::BlockDevice::type },
            { "ID_REVISION", &ComputerInfo::BlockDevice::rev },
            { "ID_VENDOR", &ComputerInfo::BlockDevice::vendor },
            { "DEVPATH", &ComputerInfo::BlockDevice::devPath },
            { "ID_FS_USAGE", &ComputerInfo::BlockDevice::fsUsage },
            { "ID_FS_VERSION", &ComputerInfo::BlockDevice::fsVersion },
            { "MAJOR", &ComputerInfo::BlockDevice::major },
            { "MINOR", &ComputerInfo::BlockDevice::minor },
            { "SUBSYSTEM", &ComputerInfo::BlockDevice::subsystem },
            { "TAGS", &ComputerInfo::BlockDevice::tags },
            { "USEC_INITIALIZED", &ComputerInfo::BlockDevice::usecInitialized },
            { "DEVLINKS", &ComputerInfo::BlockDevice::devLinks },
            { "ID_MODEL_ID", &ComputerInfo::BlockDevice::modelId },
            { "ID_ATA", &ComputerInfo::BlockDevice::ata },
            { "ID_ATA_SATA", &ComputerInfo::BlockDevice::ataSata },
            { "ID_ATA_SATA_SIGNAL_RATE_GEN1", &ComputerInfo::BlockDevice::ataSataSignalRateGen1 },
            { "ID_BUS", &ComputerInfo::BlockDevice::bus },
            { "ID_PART_TABLE_TYPE", &ComputerInfo::BlockDevice::partTableType },
            { "ID_PART_TABLE_UUID", &ComputerInfo::BlockDevice::partTableUuid },
            { "ID_PATH", &ComputerInfo::BlockDevice::path },
            { "ID_PATH_TAG", &ComputerInfo::BlockDevice::pathTag },
            { "ID_SERIAL_SHORT", &ComputerInfo::BlockDevice::serialShort },
            { "ID_TYPE", &ComputerInfo::BlockDevice::idType },
            { "ID_WWN", &ComputerInfo::BlockDevice::idWwn },
            { "ID_WWN_WITH_EXTENSION", &ComputerInfo::BlockDevice::idWwnWithExtension },
            { "ID_CDROM", &ComputerInfo::BlockDevice::cdrom },
            { "ID_CDROM_CD", &ComputerInfo::BlockDevice::cdromCd },
            { "ID_CDROM_CD_R", &ComputerInfo::BlockDevice::cdromCdR },
            { "ID_CDROM_CD_RW", &ComputerInfo::BlockDevice::cdromCdRw },
            { "ID_CDROM_DVD", &ComputerInfo::BlockDevice::cdromDvd },
            { "ID_CDROM_DVD_R", &ComputerInfo::BlockDevice::cdromDvdR },
            { "ID_CDROM_DVD_RAM", &ComputerInfo::BlockDevice::cdromDvdRam },
            { "ID_CDROM_DVD_RW", &ComputerInfo::BlockDevice::cdromDvdRw },
            { "ID_DRIVE_THUMB", &ComputerInfo::BlockDevice::driveThumb },
            { "ID_INSTANCE", &ComputerInfo::BlockDevice::instance },
            { "ID_USB_DRIVER", &ComputerInfo::BlockDevice::usbDriver },
            { "ID_USB_INTERFACES", &ComputerInfo::BlockDevice::usbInterfaces },
            { "ID_USB_INTERFACE_NUM", &ComputerInfo::BlockDevice::usbInterfaceNum },
            { "ID_VENDOR_ID", &ComputerInfo::BlockDevice::vendorId },
        };
        // This count belongs to the numbers 43, 37 and 80 used below; they have to change
        // together.
        QCOMPARE(mapped.size(), 43);
        QStringList lines;
        // Every property gets a value of its own, from DEVNAME=v0 to ID_VENDOR_ID=v42, so two
        // swapped fields cannot go unnoticed.
        for (int i = 0; i < mapped.size(); ++i)
            lines << QStringLiteral("%1=v%2").arg(QLatin1String(mapped.at(i).first)).arg(i);
        // Properties outside the record, lsblk names among them, change nothing.
        lines << QStringLiteral("KNAME=sda") << QStringLiteral("PKNAME=sda")
              << QStringLiteral("ID_FS_UUID=u") << QStringLiteral("REMOVABLE=1")
              << QStringLiteral("TRAN=usb") << QString();
        const ComputerInfo::BlockDevice d = BrivonPrivate::blockDeviceFromUdevProperties(lines);
        for (int i = 0; i < mapped.size(); ++i)
            QCOMPARE(d.*(mapped.at(i).second), QStringLiteral("v%1").arg(i));

        // A record with those 43 fields cleared equals a default one: the other 37 are empty.
        ComputerInfo::BlockDevice cleared = d;
        // Emptying the mapped fields leaves only those that should not have been touched. Whatever
        // is still set came from a property that has no place in the record.
        for (const auto &m : mapped)
            (cleared.*(m.second)).clear();
        // The record must consist of exactly 80 QString members with nothing in between, because
        // the loop below walks over it as an array. Adding a field of any kind fails here first.
        QCOMPARE(sizeof(ComputerInfo::BlockDevice), 80 * sizeof(QString));
        const QString *fields = reinterpret_cast<const QString *>(&cleared);
        // The message gives the position of the field in the record, since its name is not known
        // at this point.
        for (int i = 0; i < 80; ++i)
            QVERIFY2(fields[i].isEmpty(),
                qPrintable(QStringLiteral("field %1: %2").arg(i).arg(fields[i])));
    }

    // Two fields are enough to show how lines are cut, which of several wins and how strictly keys
    // compare.
    void udevValueRules_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("bus");
        QTest::newRow("value cut at second =") << "ID_SERIAL=ab=cd\nID_BUS=ata"
                                               << "ab"
                                               << "ata";
        QTest::newRow("repeated key keeps last") << "ID_SERIAL=one\nID_SERIAL=two"
                                                 << "two"
                                                 << "";
        // A line that holds only the key counts as a value of nothing and wipes the "one" read
        // before it.
        QTest::newRow("line without = gives empty value") << "ID_SERIAL=one\nID_SERIAL"
                                                          << ""
                                                          << "";
        QTest::newRow("key case matters") << "id_serial=x\nId_Bus=usb"
                                          << ""
                                          << "";
        // Keys are not trimmed, so "ID_SERIAL " is a different key. The release file parser, in
        // contrast, accepts blanks around its keys.
        QTest::newRow("blank in key matters") << "ID_SERIAL =x"
                                              << ""
                                              << "";
    }
    void udevValueRules()
    {
        QFETCH(QString, lines);
        const ComputerInfo::BlockDevice d
            = BrivonPrivate::blockDeviceFromUdevProperties(lines.split(QLatin1Char('\n')));
        QTEST(d.serial, "serial");
        QTEST(d.bus, "bus");
    }

    // This first filter sees the path alone, so a device can be dropped before anything is asked
    // about it. It acts on bit 4 for loop devices and bit 8 for USB.
    void maskBeforeQuery_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("mask");
        QTest::addColumn<bool>("kept");
        QTest::newRow("loop with 4") << "/dev/loop0" << 4 << false;
        QTest::newRow("bare loop with 4") << "loop3" << 4 << false;
        // "loop" compares with case while "usb" does not, as the "USBdisk" row shows; the two
        // tests are not interchangeable.
        QTest::newRow("LOOP case matters") << "/dev/LOOP0" << 4 << true;
        QTest::newRow("loop with 8") << "/dev/loop0" << 8 << true;
        QTest::newRow("usb any case with 8") << "/dev/USBdisk" << 8 << false;
        // 28 is 4 + 8 + 16. Neither "loop" nor "usb" occurs in "/dev/sda", so the path passes even
        // with several bits set.
        QTest::newRow("sda with 28") << "/dev/sda" << 28 << true;
        QTest::newRow("mask 0") << "/dev/loop0" << 0 << true;
        // Bits 2 and 16 depend on fields that only a query fills, so the path filter has to let
        // such devices through.
        QTest::newRow("2 tests no path") << "/dev/loop0" << 2 << true;
        QTest::newRow("16 tests no path") << "/dev/usb0" << 16 << true;
    }
    void maskBeforeQuery()
    {
        QFETCH(QString, path);
        QFETCH(int, mask);
        QTEST(BrivonPrivate::blockDevicePathPassesMask(path, mask), "kept");
    }

    // The second filter looks at the filled record. Bit 2 drops removable devices, 4 loop devices,
    // 8 USB devices and 16 those that have a parent.
    void maskAfterQuery_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("mask");
        QTest::addColumn<bool>("kept");
        QTest::newRow("removable 1 with 2") << "removable"
                                            << "1" << 2 << false;
        QTest::newRow("removable 0 with 2") << "removable"
                                            << "0" << 2 << true;
        // Only the text "1" counts as removable. "yes" is kept, just like "0".
        QTest::newRow("removable text with 2") << "removable"
                                               << "yes" << 2 << true;
        QTest::newRow("name /dev/loop with 4") << "name"
                                               << "/dev/loop1" << 4 << false;
        // Loop devices are recognised by either name, with or without "/dev/" in front.
        QTest::newRow("kname loop with 4") << "kname"
                                           << "loop1" << 4 << false;
        QTest::newRow("bus usb with 8") << "bus"
                                        << "USB" << 8 << false;
        // Either of two fields can mark a device as USB: bus in the row above, tran here.
        QTest::newRow("tran usb with 8") << "tran"
                                         << "usb" << 8 << false;
        QTest::newRow("bus ata with 8") << "bus"
                                        << "ata" << 8 << true;
        // Any parent name is enough for bit 16; the value itself is not compared with anything.
        QTest::newRow("pkName with 16") << "pkName"
                                        << "sda" << 16 << false;
        QTest::newRow("pkName with 0") << "pkName"
                                       << "sda" << 0 << true;
    }
    void maskAfterQuery()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(int, mask);
        // Just one field is set per row and the others stay empty, so the result depends on that
        // field alone. A misspelt field name ends in QFAIL and cannot pass by accident.
        ComputerInfo::BlockDevice d;
        if (field == QLatin1String("removable"))
            d.removable = value;
        else if (field == QLatin1String("name"))
            d.name = value;
        else if (field == QLatin1String("kname"))
            d.kname = value;
        else if (field == QLatin1String("bus"))
            d.bus = value;
        else if (field == QLatin1String("tran"))
            d.tran = value;
        else if (field == QLatin1String("pkName"))
            d.pkName = value;
        else
            QFAIL("unknown field");
        QTEST(BrivonPrivate::blockDevicePassesMask(d, mask), "kept");
    }

    // A device counts only if both numbers are present and not empty. "0" is a valid number, as
    // the first row shows with MINOR=0.
    void deviceNumbers_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<bool>("kept");
        QTest::newRow("both") << "MAJOR=8\nMINOR=0" << true;
        QTest::newRow("no MINOR") << "MAJOR=8" << false;
        QTest::newRow("no MAJOR") << "MINOR=0" << false;
        QTest::newRow("empty MAJOR") << "MAJOR=\nMINOR=0" << false;
        QTest::newRow("nothing") << "" << false;
    }
    void deviceNumbers()
    {
        QFETCH(QString, lines);
        // The record is built by the udev parser, so these rows also cover the way from the
        // property lines into the two fields.
        QTEST(BrivonPrivate::blockDeviceHasNumbers(
                  BrivonPrivate::blockDeviceFromUdevProperties(lines.split(QLatin1Char('\n')))),
            "kept");
    }

    // The hashed column spells out the bytes that go into the digest: every serial that is not
    // empty, followed by one blank, the last one included.
    void fingerprint_data()
    {
        QTest::addColumn<QStringList>("serials");
        QTest::addColumn<QByteArray>("hashed");
        QTest::newRow("none") << QStringList() << QByteArray();
        QTest::newRow("one") << QStringList { "S1" } << QByteArray("S1 ");
        QTest::newRow("two in order") << QStringList { "S1", "S2" } << QByteArray("S1 S2 ");
        // Order is part of the fingerprint, so the same disks listed the other way round give a
        // different digest.
        QTest::newRow("swapped") << QStringList { "S2", "S1" } << QByteArray("S2 S1 ");
        // A device without a serial adds nothing, not even its blank; otherwise the input would
        // begin with " S2 ".
        QTest::newRow("empty serial skipped") << QStringList { "", "S2" } << QByteArray("S2 ");
        QTest::newRow("UTF-8") << QStringList { "Dïsk" } << QByteArray("D\xc3\xafsk ");
    }
    void fingerprint()
    {
        QFETCH(QStringList, serials);
        QFETCH(QByteArray, hashed);
        QList<ComputerInfo::BlockDevice> devices;
        for (const QString &s : serials) {
            ComputerInfo::BlockDevice d;
            d.serial = s;
            devices.append(d);
        }
        const QString digest = BrivonPrivate::blockSerialsFingerprint(devices);
        // SHA-224 yields 28 bytes, written as two hex digits each, so the text has 56 characters
        // even when there is no serial at all.
        QCOMPARE(digest.size(), 56);
        QCOMPARE(digest,
            QString::fromLatin1(
                QCryptographicHash::hash(hashed, QCryptographicHash::Sha224).toHex()));
    }

    // A line counts when it contains "vga" in any case. What follows "controller:" is taken with
    // its leading blank and closed with a newline.
    void vgaDescriptions_data()
    {
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QString>("descriptions");
        QTest::newRow("one per vga line")
            << QStringLiteral("00:02.0 VGA compatible controller: Intel\n00:1f.3 Audio device: "
                              "Intel\n01:00.0 VGA compatible controller: NVIDIA")
            << QStringLiteral(" Intel\n NVIDIA\n");
        // The line is cut at each separator and the second piece is used, here " a " with the
        // blanks on both sides; "b" is dropped.
        QTest::newRow("up to a second separator")
            << QStringLiteral("VGA controller: a controller: b\n") << QStringLiteral(" a \n");
        // "svga" contains "vga", so the line counts. It has no description, and only the newline
        // is left of it.
        QTest::newRow("vga line without separator")
            << QStringLiteral("svga thing\n") << QStringLiteral("\n");
        QTest::newRow("no vga line") << QStringLiteral("Audio controller: x\n") << QString();
    }

    void vgaDescriptions()
    {
        QFETCH(QString, listing);
        QFETCH(QString, descriptions);
        QCOMPARE(BrivonPrivate::vgaDescriptions(listing), descriptions);
    }

    // The accepted rows use letters, digits, slash, dot, underscore and minus. Characters with a
    // meaning in a shell, blanks and line breaks make a path unfit.
    void plainCommandPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("plain");
        QTest::newRow("system store") << "/opt/brivon/.brivon/.uuid_config" << true;
        QTest::newRow("home store") << "/home/user-1/.brivon/.uuid_config" << true;
        QTest::newRow("blank") << "/home/a b/.brivon/.uuid_config" << false;
        QTest::newRow("semicolon") << "/tmp/x;rm" << false;
        QTest::newRow("dollar") << "/home/$USER/x" << false;
        QTest::newRow("quote") << "/home/o'neil/x" << false;
        // Only ASCII letters pass, so a home directory with an umlaut in its name is refused.
        QTest::newRow("non-ASCII letter") << "/home/jörg/x" << false;
        QTest::newRow("newline") << "/tmp/x\n/y" << false;
        // An empty path contains no bad character but must still be refused, so checking the
        // characters alone is not enough.
        QTest::newRow("empty") << "" << false;
    }
    void plainCommandPath()
    {
        QFETCH(QString, path);
        QTEST(BrivonPrivate::isPlainCommandPath(path), "plain");
    }

    void machineAddresses_data()
    {
        // Interfaces separated by ";", each "flags|addresses|hardware address" with the
        // flags U up, R running, L loopback and the addresses separated by ",".
        QTest::addColumn<QString>("interfaces");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("mac");
        // Loopback is skipped although it is up and running. Without any usable interface the
        // address falls back to all zeros, while the hardware address stays empty.
        QTest::newRow("loopback only") << "URL|127.0.0.1|00:00:00:00:00:00"
                                       << "0.0.0.0"
                                       << "";
        // Both flags are needed: this row has only "up" and the next only "running", and neither
        // interface may be used.
        QTest::newRow("up but not running") << "U|192.0.2.1|02:00:00:00:00:01"
                                            << "0.0.0.0"
                                            << "";
        QTest::newRow("running but not up") << "R|192.0.2.1|02:00:00:00:00:01"
                                            << "0.0.0.0"
                                            << "";
        // The two answers may come from different interfaces. The second entry is the first active
        // one and gives the MAC; it has no address, so the IP comes from the third.
        QTest::newRow("first without address gives the MAC only")
            << "URL|127.0.0.1|;UR||02:00:00:00:00:01;UR|192.0.2.2,192.0.2.3|02:00:00:00:00:02"
            << "192.0.2.2"
            << "02:00:00:00:00:01";
        // The search for the MAC stops at the first active interface even if that has none, so the
        // second one's is not used.
        QTest::newRow("first active has no hardware address")
            << "UR|192.0.2.9|;UR|192.0.2.1|02:00:00:00:00:01"
            << "192.0.2.9"
            << "";
        // The first address listed is taken whatever its family; IPv4 is not preferred.
        QTest::newRow("IPv6 first") << "UR|2001:db8::1,192.0.2.1|02:00:00:00:00:01"
                                    << "2001:db8::1"
                                    << "02:00:00:00:00:01";
        QTest::newRow("none") << ""
                              << "0.0.0.0"
                              << "";
    }
    void machineAddresses()
    {
        QFETCH(QString, interfaces);
        QList<BrivonPrivate::InterfaceFacts> facts;
        // Skipping empty parts makes the empty row a machine with no interface, instead of one
        // broken entry.
        const QStringList rows = interfaces.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString &row : rows) {
            // Empty parts are kept here, so "UR||..." still splits into three with nothing in the
            // middle. The size check catches a mistyped row before the parts are read by position.
            const QStringList parts = row.split(QLatin1Char('|'));
            QCOMPARE(parts.size(), 3);
            BrivonPrivate::InterfaceFacts f;
            f.up = parts.at(0).contains(QLatin1Char('U'));
            f.running = parts.at(0).contains(QLatin1Char('R'));
            f.loopback = parts.at(0).contains(QLatin1Char('L'));
            // An empty middle part has to become an empty list. Without skipping, it would be a
            // list holding one empty address.
            f.addresses = parts.at(1).split(QLatin1Char(','), Qt::SkipEmptyParts);
            f.hardwareAddress = parts.at(2);
            facts.append(f);
        }
        QTEST(BrivonPrivate::machineIpAddress(facts), "ip");
        QTEST(BrivonPrivate::machineHardwareAddress(facts), "mac");
    }
};

// As the test class lives in this .cpp file, its moc output has to be included after it.
BRIVON_TEST_MAIN(TestComputerInfoParse)
#include "tst_computerinfo_parse.moc"
