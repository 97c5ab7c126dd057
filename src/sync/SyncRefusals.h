#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <optional>

// The items one sync run left out, each with the message that says why. The problem line has
// room for one message: it shows the first and counts the others, so that no refusal goes
// unmentioned behind a later one.
class SyncRefusals {
    Q_DECLARE_TR_FUNCTIONS(SyncRefusals)
public:
    void add(const QString &message) { m_messages.append(message); }
    void add(const QStringList &messages) { m_messages.append(messages); }
    // The first message, followed by how many more items were left out; none while nothing
    // was.
    std::optional<QString> text() const;

private:
    QStringList m_messages;
};
