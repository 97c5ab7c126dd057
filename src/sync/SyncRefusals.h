#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <optional>

// The items one sync run left out, each with the message that says why. The problem line
// names each reason once, with how many items it left out, so that no refusal goes
// unmentioned behind another and none is told as another's; past a few reasons it counts the
// rest.
class SyncRefusals {
    Q_DECLARE_TR_FUNCTIONS(SyncRefusals)
public:
    void add(const QString &message) { m_messages.append(message); }
    void add(const QStringList &messages) { m_messages.append(messages); }
    // The reasons in the order first given, each with its count ("2 items: …") unless only
    // one item was left out; none while nothing was.
    std::optional<QString> text() const;

private:
    QStringList m_messages;
};
