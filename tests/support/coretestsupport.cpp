// SPDX-License-Identifier: MIT
#include "coretestsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <pwd.h>

namespace orvane::test {

QString fixturesDir()
{
    const QString fromEnv = qEnvironmentVariable("ORVANE_FIXTURES");
    // A variable that is set but empty counts as unset, so the compiled-in directory is used.
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QStringLiteral(ORVANE_DEFAULT_FIXTURES);
}

QString fixturePoolDir()
{
    return fixturesDir() + QStringLiteral("/pool");
}

QByteArray readFileBytes(const QString &path)
{
    QFile file(path);
    // An unreadable file gives this marker, while an empty one gives an empty array, so the two
    // stay distinct in a comparison.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<missing>");
    return file.readAll();
}

bool writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Writes whyNot, which must not be null, only when it returns nullopt.
std::optional<NobodyUser> nobodyUser(QString *whyNot)
{
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty()) {
        *whyNot = QStringLiteral("there is no user \"nobody\" or no setpriv to drop to");
        return std::nullopt;
    }
    NobodyUser user;
    user.uid = nobody->pw_uid;
    user.gid = nobody->pw_gid;
    // A prefix: the program to run and its arguments are appended to it. Clearing the groups keeps
    // the caller's supplementary groups from widening what the user can reach.
    user.command = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(user.uid),
                               QStringLiteral("--regid=%1").arg(user.gid), QStringLiteral("--clear-groups")};
    const QString manifest = fixturePoolDir() + QStringLiteral("/manifest.txt");
    QStringList reach{QStringLiteral("test"), QStringLiteral("-x"), QCoreApplication::applicationFilePath()};
    reach << QStringLiteral("-a") << QStringLiteral("-r") << manifest;
    // The check runs as the target user, so it also covers search permission on the parent
    // directories. A setpriv that may not switch users gives a nonzero result too.
    if (QProcess::execute(user.command.constFirst(), user.command.mid(1) + reach) != 0) {
        *whyNot = QStringLiteral("\"nobody\" cannot reach the test program or the fixture fonts");
        return std::nullopt;
    }
    user.environment = QProcessEnvironment::systemEnvironment();
    // The runtime directory belongs to the calling user, so the other user must not inherit it.
    user.environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    user.environment.insert(QStringLiteral("HOME"), QDir::tempPath());
    return user;
}

} // namespace orvane::test
