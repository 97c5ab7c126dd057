#pragma once

#include "platform/Failure.h"

// A refusal of one of the desktop's security services: the keyring (Keyring) or the login
// password check (PamCheck). message() is the service's own text, or a numbered one where it
// gives none; code() says what kind of refusal it was, the same for every service, so that a
// caller can decide on it without knowing the service's own numbers.
class SecurityFailure : public ::Failure {
public:
    enum class Code {
        Refused,     // the credentials given were not accepted (a wrong password)
        Locked,      // the item stays locked: its unlock prompt was dismissed or could not show
        Unavailable, // the service could not be reached or started
        Failed,      // any other failure the service reported
    };

    SecurityFailure(Code code, const QString &message);
    Code code() const { return m_code; }

private:
    Code m_code;
};
