#pragma once

#include "platform/Failure.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QUrl>
#include <optional>

// The update feed: one JSON object that names the newest release,
//   {"version": "1.4.2", "build": "142", "page": "https://…", "notes": "…"}
// "version" is numbers separated by full stops; "page" is where the user downloads the
// release (an https address, opened in the browser; nothing is ever downloaded and run
// here); "build" and "notes" are optional.
namespace UpdateFeed {

struct Item {
    QString version;
    QString build;
    QUrl page;
    QString notes;
    bool operator==(const Item &) const = default;
};

// A feed that cannot be used; the message says why.
class Failure : public ::Failure {
public:
    using ::Failure::Failure;
};

// Reads a feed; throws Failure when it is not a JSON object with a numeric version and an
// https page.
Item parse(const QByteArray &json);

// Compares two versions made of numbers separated by full stops, segment by segment, with
// missing segments read as 0 ("1.2" equals "1.2.0"): negative, 0 or positive like
// strcmp. None when either is not such a version.
std::optional<int> compareVersions(const QString &left, const QString &right);

} // namespace UpdateFeed

Q_DECLARE_METATYPE(UpdateFeed::Item)
