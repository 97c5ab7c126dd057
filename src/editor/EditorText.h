#pragma once

#include <QString>

// A file's text as the editor's plain-text view holds it: every line end (CR LF, CR, LF, and the
// paragraph separator the view uses for its own breaks) is one LF, and a leading byte order mark
// is kept aside. The view can't keep a file's CR LF or its mark, so they are remembered with the
// text and written back on saving; comparing two texts is done in this form, so that loading a
// CR LF file never makes it look edited.
struct EditorText {
    // The text in the view's form.
    QString body;
    // The file began with a byte order mark.
    bool bom = false;
    // The file's line end: its first line's when it mixes them, LF when it has none.
    QString lineEnd = QStringLiteral("\n");

    // The text of a file as read from the server (a leading U+FEFF is its mark).
    static EditorText fromFile(const QString &file);
    // The view's text (from its raw form: U+2029 between blocks) in the view's form.
    static QString fromView(QString raw);
    // body in the file's form: its mark and line ends put back.
    QString toFile() const;
    // Whether two texts in the view's form differ: their lengths first, which a keystroke
    // almost always changes, then their contents.
    static bool differ(const QString &a, const QString &b);
};
