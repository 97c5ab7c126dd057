#pragma once

#include <sys/types.h>
#include <unistd.h>

// Acts as an unprivileged user (nobody) while alive, so that file permissions count also when
// the tests run as root. Only the effective ids change, and they are given back at the end;
// a process not running as root stays as it is.
class Unprivileged {
public:
    // The user and group acted as.
    static constexpr uid_t Nobody = 65534;

    Unprivileged()
    {
        if (::geteuid() != 0 || ::setegid(Nobody) != 0)
            return;
        m_active = ::seteuid(Nobody) == 0;
        if (!m_active)
            restoreGroup();
    }
    ~Unprivileged()
    {
        if (!m_active)
            return;
        [[maybe_unused]] const int user = ::seteuid(0);
        restoreGroup();
    }
    Unprivileged(const Unprivileged &) = delete;
    Unprivileged &operator=(const Unprivileged &) = delete;

private:
    static void restoreGroup() { [[maybe_unused]] const int group = ::setegid(0); }

    bool m_active = false;
};
