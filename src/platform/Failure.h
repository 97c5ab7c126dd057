#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// What every layer throws when an operation fails: one localized message, the text an alert
// or a problem line shows. Each layer derives its own type (Secrets::Failure,
// SecurityFailure, ...) so that callers can tell where a failure came from, and catch them
// all here. what() gives the same message in UTF-8, for logs and test output.
class Failure : public std::exception {
public:
    explicit Failure(const QString &message);

    QString message() const { return m_message; }
    const char *what() const noexcept override;

private:
    QString m_message;
    QByteArray m_utf8;
};
