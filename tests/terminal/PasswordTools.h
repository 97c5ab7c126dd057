#pragma once

#include "model/Secrets.h"

#include <QFile>
#include <QTemporaryDir>

// 1Password's op and Bitwarden's bw cannot be installed here: small scripts stand in for
// them, and Secrets runs them in their place. op counts its runs, so a test can tell that a
// request was ignored; a reference ending in "slow" waits until the test lets it go.
class PasswordTools {
public:
    // Writes the stand-ins and has Secrets run them; false when they cannot be written.
    bool install()
    {
        if (!m_dir.isValid() || !write(QStringLiteral("op"), OpStandIn) ||
            !write(QStringLiteral("bw"), BwStandIn))
            return false;
        Secrets::setToolFolders({m_dir.path()});
        return true;
    }

    int opRuns() const
    {
        QFile runs(m_dir.filePath(QStringLiteral("op-runs")));
        return runs.open(QIODevice::ReadOnly) ? runs.readAll().count('\n') : 0;
    }

    // The "slow" reference answers now.
    bool letSlowGo() const
    {
        QFile go(m_dir.filePath(QStringLiteral("go")));
        return go.open(QIODevice::WriteOnly);
    }

    // Forgets the runs and holds the "slow" reference again, for the next test.
    void reset() const
    {
        QFile::remove(m_dir.filePath(QStringLiteral("op-runs")));
        QFile::remove(m_dir.filePath(QStringLiteral("go")));
    }

private:
    static constexpr const char *OpStandIn = R"(#!/bin/sh
here=$(dirname "$0")
echo run >> "$here/op-runs"
case "$4" in
op://vault/login/password) printf 'hunter2' ;;
op://vault/slow) while [ ! -e "$here/go" ]; do sleep 0.05; done; printf 'slow secret' ;;
*) printf 'unknown reference\n' >&2; exit 1 ;;
esac
)";

    static constexpr const char *BwStandIn = R"(#!/bin/sh
case "$1" in
get)
    if [ "${BW_SESSION-}" != session-key ]; then printf 'Vault is locked.\n' >&2; exit 1; fi
    if [ "$4" = github ]; then printf 'bw secret'; else printf 'Not found.\n' >&2; exit 1; fi ;;
unlock)
    if [ "${BW_PASSWORD-}" = 'correct horse' ]; then printf 'session-key'
    else printf 'Invalid master password.\n' >&2; exit 1; fi ;;
*) exit 94 ;;
esac
)";

    bool write(const QString &name, const QByteArray &text) const
    {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(text) != text.size())
            return false;
        file.close();
        return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QTemporaryDir m_dir;
};
