#pragma once

#include "files/FilesSettings.h"
#include "settings/Choice.h"
#include "terminal/TerminalSettings.h"
#include "transfers/TransferSettings.h"

#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>
#include <optional>

class Defaults;

// What the Files settings pane offers and shows, and the decisions behind its few rules.
// Labels are translated when the rows are made.
namespace FilesChoices {

QList<Choice<Settings::WindowShows>> openWith();
QList<Choice<Settings::FilesPlace>> side();
QList<Choice<Settings::LocalFiles>> local();
QList<Choice<Settings::FilesStartIn>> start();
QList<Choice<Settings::DoubleClick>> doubleClick();
// 1 to 6, as digits.
QList<Choice<qint64>> simultaneous();
QList<Choice<Settings::WhenExisting>> existing();

// Whether the download folder row shows: not while every download asks where and there is no
// local list to take the folder from ("filesLocal" off, or a value the file panel reads as off).
bool folderRowShown(const Defaults &settings);

// The speed limit field's text for what is stored: the number in the locale without grouping,
// or empty (showing "None") when nothing, or nothing that is a number, is stored.
QString speedLimitText(const Defaults &settings, const QLocale &locale = QLocale());

// What the field's text asks for.
struct SpeedLimitEdit {
    enum Kind { Remove, Store, Ignore };
    Kind kind = Ignore;
    qint64 value = 0;

    bool operator==(const SpeedLimitEdit &) const = default;
};
// Empty (or blank) removes the limit; a whole number in the locale below 2^60 is stored; any
// other text is not a value and leaves the stored one.
SpeedLimitEdit parseSpeedLimit(const QString &text, const QLocale &locale = QLocale());
// Applies an edit of the field's text.
void editSpeedLimit(Defaults &settings, const QString &text, const QLocale &locale = QLocale());

} // namespace FilesChoices

// Posts "QuillmereNameFiltersChanged" while it lives, as the lists expect from the settings:
// when "filesHideFiltered" changes, and when "filesFilters" changes while hiding is on. A
// write of the value already stored is no change. Main thread only.
class NameFilterPosts : public QObject {
    Q_OBJECT
public:
    explicit NameFilterPosts(const Defaults &settings, QObject *parent = nullptr);

private:
    const Defaults &m_settings;
    QString m_filters;
    bool m_hide;
};
