// SPDX-License-Identifier: MIT
#pragma once

// The part of the test scaffolding that needs Qt Core only, for the tests of
// core/: where the fixtures are, files' bytes, and a user other than root.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvane::test {

// The folder CTest generated the fixtures into ($ORVANE_FIXTURES, or the build tree's).
QString fixturesDir();
// The standard pool of fixture fonts with its manifest.txt.
QString fixturePoolDir();

// A file's bytes, or "<missing>" when it cannot be read: what a saved list holds.
QByteArray readFileBytes(const QString &path);
// Replaces a file's bytes; false when that fails.
bool writeFileBytes(const QString &path, const QByteArray &bytes);

// The user "nobody", for what permissions refuse to an ordinary user and allow
// root (which CI runs as).
struct NobodyUser
{
    uint uid = 0;
    uint gid = 0;
    // setpriv and its arguments: the program and its own arguments follow.
    QStringList command;
    // Ours, without our private runtime folder and with HOME in the temp folder.
    QProcessEnvironment environment;
};
// Nothing, and *whyNot says why, when there is no such user or no setpriv, or
// when that user cannot run this test program or read the fixture fonts.
std::optional<NobodyUser> nobodyUser(QString *whyNot);

} // namespace orvane::test
