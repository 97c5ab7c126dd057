#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <optional>

// A file's text as the editor's plain-text view holds it, and back, so that saving writes
// every character the user did not change as it was read.
//
// The view keeps its text as lines: it takes CR, LF, CR LF, U+2029 and two noncharacters
// (U+FDD0, U+FDD1) for line breaks, and has no line-end style of its own. So the file's
// line-end style (CR LF, LF or CR: the break used throughout the file) and a leading byte
// order mark are kept aside, each line break becomes one LF in the view's form, and a
// character the view would take for a break although it is none in this file (a CR in a line
// of progress output in an LF file, say) is shown as a stand-in character that the file does
// not contain: the control picture "␍" for CR when the file has none, else a private-use
// character. Saving maps the stand-ins back and writes each LF as the file's line end.
// Comparing two texts is done in the view's form, so loading never makes a file look edited.
struct EditorText {
    // A character of the file that the view would take for a line break, and the character
    // that stands in for it in body.
    struct StandIn {
        QChar kept;
        QChar shown;
        bool operator==(const StandIn &) const = default;
    };

    // The text in the view's form.
    QString body;
    // The file began with a byte order mark.
    bool bom = false;
    // The file's line break: CR LF when every LF follows a CR, CR when the file has CRs and
    // no LF, LF otherwise (also when it has no line break at all).
    QString lineEnd = QStringLiteral("\n");
    // The stand-ins in body, one per character that needs one.
    QList<StandIn> standIns;

    // The text of a file as read from the server (a leading U+FEFF is its mark). None when the
    // file holds every character that could stand in for one it needs: shown in the view, it
    // could not be written back as it was.
    static std::optional<EditorText> fromFile(const QString &file);
    // The view's text (from its raw form: U+2029 between blocks) in the view's form.
    static QString fromView(QString raw);
    // body in the file's form: its mark, line ends and stand-in characters put back.
    QString toFile() const;
    // Whether two texts in the view's form differ: their lengths first, which a keystroke
    // almost always changes, then their contents.
    static bool differ(const QString &a, const QString &b);
};
