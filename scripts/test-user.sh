#!/usr/bin/env bash
# Makes the dedicated user the sshd fixture logs in as: a plain /bin/sh login shell, a
# known password, and a fresh empty home under the temporary folder. Run as root.
set -euo pipefail
user=${QUILLMERE_TEST_USER:-quillmere-test}
password=${QUILLMERE_TEST_PASSWORD:-quillmere-test-pw}
home=${QUILLMERE_TEST_HOME:-${TMPDIR:-/tmp}/quillmere-test-home}

if ! id "$user" >/dev/null 2>&1; then
    useradd --no-create-home --home-dir "$home" --shell /bin/sh --user-group "$user"
else
    usermod --home "$home" --shell /bin/sh "$user"
fi
# A locked account (no password) is refused by sshd even for key logins.
echo "$user:$password" | chpasswd
rm -rf "$home"
mkdir -p "$home"
chown "$user:" "$home"
chmod 0755 "$home"
mkdir -p /run/sshd
chmod 0755 /run/sshd
