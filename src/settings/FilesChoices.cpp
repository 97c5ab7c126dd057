/*
 * Makes the rows of the Files pane's pickers, reads and edits the speed limit field, and announces
 * changes of the name filters. An edit of the limit goes through parseSpeedLimit(), which sorts
 * the text into remove, store or ignore, and editSpeedLimit() then writes just what differs from
 * the settings. NameFilterPosts works apart from this: it keeps the last values it saw and
 * compares them on each change signal to tell a real change from a repeated write.
 */
#include "settings/FilesChoices.h"

#include "platform/Defaults.h"
#include "platform/NotificationHub.h"
#include "platform/Ungrouped.h"
#include "transfers/ExistingFile.h"

#include <QCoreApplication>

namespace FilesChoices {

QList<Choice<Settings::WindowShows>> openWith()
{
    using Settings::WindowShows;
    return {
        {QCoreApplication::translate("FilesPane", "The terminal"), WindowShows::Terminal},
        {QCoreApplication::translate("FilesPane", "The terminal and the files"), WindowShows::Both},
        {QCoreApplication::translate("FilesPane", "The files"), WindowShows::Files}};
}

QList<Choice<Settings::FilesPlace>> side()
{
    using Settings::FilesPlace;
    return {
        {QCoreApplication::translate("FilesPane", "Files right of the terminal"),
         FilesPlace::Right},
        {QCoreApplication::translate("FilesPane", "Files left of the terminal"), FilesPlace::Left}};
}

QList<Choice<Settings::LocalFiles>> local()
{
    using Settings::LocalFiles;
    return {
        {QCoreApplication::translate("FilesPane", "Next to the server's files"), LocalFiles::Side},
        {QCoreApplication::translate("FilesPane", "Above the server's files"), LocalFiles::Above},
        {QCoreApplication::translate("FilesPane", "Not shown"), LocalFiles::Off}};
}

QList<Choice<Settings::FilesStartIn>> start()
{
    using Settings::FilesStartIn;
    return {
        {QCoreApplication::translate("FilesPane", "The terminal's folder"), FilesStartIn::Terminal},
        {QCoreApplication::translate("FilesPane", "The home folder"), FilesStartIn::Home}};
}

QList<Choice<Settings::DoubleClick>> doubleClick()
{
    using Settings::DoubleClick;
    return {
        {QCoreApplication::translate("FilesPane", "Downloads it"), DoubleClick::Download},
        {QCoreApplication::translate("FilesPane", "Opens it in Quillmere's editor"),
         DoubleClick::Edit},
        {QCoreApplication::translate("FilesPane", "Opens it in its own app"), DoubleClick::App}};
}

QList<Choice<qint64>> simultaneous()
{
    QList<Choice<qint64>> rows;
    for (qint64 count = 1; count <= 6; ++count)
        rows.append({QString::number(count), count});
    return rows;
}

QList<Choice<Settings::WhenExisting>> existing()
{
    QList<Choice<Settings::WhenExisting>> rows;
    // The rows follow the storedTexts() list for ExistingFile, in its order, so the picker offers
    // the values that list holds.
    for (const StoredText<ExistingFile> &each : storedTexts(ExistingFile{}))
        rows.append({ExistingFiles::title(each.value), each.value});
    return rows;
}

bool folderRowShown(const Defaults &settings)
{
    return !(settings.get(Settings::FilesAskWhere) &&
             settings.get(Settings::FilesLocal) == Settings::LocalFiles::Off);
}

QString speedLimitText(const Defaults &settings, const QLocale &locale)
{
    // Read as a raw value, so that text which is no number can be told apart and shown as empty. A
    // stored "250" shows as 250, while "12.5" fails toLongLong() and gives an empty field.
    const QVariant stored = settings.object(Settings::FilesSpeedLimit);
    if (!stored.isValid())
        return {};
    bool isNumber = false;
    const qint64 value = stored.toString().trimmed().toLongLong(&isNumber);
    if (!isNumber)
        return {};
    return Ungrouped::text(value, locale);
}

SpeedLimitEdit parseSpeedLimit(const QString &text, const QLocale &locale)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {SpeedLimitEdit::Remove, 0};
    const std::optional<qint64> value = Ungrouped::number(trimmed, locale);
    // Both ends are exclusive: 2^60 and its negative are refused, and the empty braces then give
    // the default kind, Ignore. Zero and negative numbers within the bounds are stored as typed.
    constexpr qint64 Limit = qint64(1) << 60;
    if (!value || *value >= Limit || *value <= -Limit)
        return {};
    return {SpeedLimitEdit::Store, *value};
}

void editSpeedLimit(Defaults &settings, const QString &text, const QLocale &locale)
{
    const SpeedLimitEdit edit = parseSpeedLimit(text, locale);
    // Each branch first checks that the write would change something, so leaving the field
    // untouched causes no write. The stored value is compared as text, so a stored string "250"
    // equals an edit of 250. An Ignore edit matches neither branch.
    if (edit.kind == SpeedLimitEdit::Remove && settings.contains(Settings::FilesSpeedLimit))
        settings.remove(Settings::FilesSpeedLimit);
    else if (edit.kind == SpeedLimitEdit::Store &&
             !(settings.contains(Settings::FilesSpeedLimit) &&
               settings.object(Settings::FilesSpeedLimit).toString() ==
                   QString::number(edit.value)))
        settings.set(Settings::FilesSpeedLimit, edit.value);
}

} // namespace FilesChoices

// The members take the current values before the handlers are connected, so the first signal
// already has something to compare with. The handlers read through the m_settings reference, so
// the settings must outlive this object.
NameFilterPosts::NameFilterPosts(const Defaults &settings, QObject *parent)
    : QObject(parent), m_settings(settings), m_filters(settings.get(Settings::FilesFilters)),
      m_hide(settings.get(Settings::FilesHideFiltered))
{
    settings.onChange(Settings::FilesFilters, this, [this] {
        const QString filters = m_settings.get(Settings::FilesFilters);
        if (filters == m_filters)
            return;
        // Remembered even while hiding is off. Changing the filters then posts nothing, and
        // turning hiding on later posts through the other handler, so the lists still learn of the
        // new filters.
        m_filters = filters;
        if (m_settings.get(Settings::FilesHideFiltered))
            NotificationHub::instance().postNameFiltersChanged();
    });
    settings.onChange(Settings::FilesHideFiltered, this, [this] {
        const bool hide = m_settings.get(Settings::FilesHideFiltered);
        if (hide == m_hide)
            return;
        // Updated before the post, so a further signal for the same value, even one raised while
        // the post is handled, returns early. Both turning hiding on and turning it off are
        // posted.
        m_hide = hide;
        NotificationHub::instance().postNameFiltersChanged();
    });
}
