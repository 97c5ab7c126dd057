#pragma once

class Defaults;
class FileBrowser;
class QAbstractButton;
class QWidget;

// The transfers drawer at the bottom of a server column and the header's Transfers button
// that opens it: widgets of the transfer queue, which lives above this library, made here
// through the maker it installs. Main thread only.
class TransfersViews {
public:
    struct Made {
        // The drawer, a child of the column; null when no maker is installed.
        QWidget *drawer = nullptr;
        // The button, sharing the drawer's state; the header takes it into its row.
        QAbstractButton *button = nullptr;
    };
    using Maker = Made (*)(FileBrowser &browser, Defaults &settings, QWidget *column);

    static void setMaker(Maker maker);
    // The drawer and button of browser's transfers, for the server column column (its height
    // bounds the drawer's resize).
    static Made make(FileBrowser &browser, Defaults &settings, QWidget *column);
};
