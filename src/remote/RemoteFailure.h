#pragma once

#include "platform/Failure.h"

// What every operation on the server throws; the message is shown unchanged. Its kind tells
// the failures that callers handle apart without reading the text.
class RemoteFailure : public Failure {
public:
    enum class Kind {
        Other,
        // The master has gone: nothing runs until the connection is made again.
        Closed,
        // The server refused one more session on the master's connection (MaxSessions): the
        // same may work once fewer are open.
        SessionRefused,
    };

    explicit RemoteFailure(const QString &message, Kind kind = Kind::Other)
        : Failure(message), m_kind(kind)
    {
    }

    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};
