#pragma once

#include "model/Host.h"

// Server records for tests: only the fields named here are set, every other keeps Host's
// default (a new id, port 22, no user).
namespace TestHosts {

// A server with this name and address, in `group` (none when empty).
inline Host server(const QString &name, const QString &address, const QString &group = {})
{
    Host host;
    host.name = name;
    host.address = address;
    host.group = group;
    return host;
}

// A server named `name` at "<name in lower case>.example", as pane trees in tests name them.
inline Host server(const QString &name)
{
    return server(name, name.toLower() + QStringLiteral(".example"));
}

// A password reference with this name and reference (a new id).
inline Host::Password password(const QString &name, const QString &ref)
{
    Host::Password password;
    password.name = name;
    password.ref = ref;
    return password;
}

} // namespace TestHosts
