/*
 * Mirrors the open windows in a list in memory and rewrites the whole list to one settings key
 * whenever it changes. takeSaved() has to run before the first update() of a launch, because it
 * reads what the previous run left and then clears both the list and the key. From setQuitting()
 * on, closed() leaves the record alone, while update() and moved() still write.
 */
#include "model/OpenWindows.h"

#include "model/Json.h"
#include "platform/Defaults.h"
#include "platform/MainThread.h"

#include <QJsonDocument>

OpenWindows::OpenWindows(Defaults &settings) : m_settings(settings) {}

void OpenWindows::write()
{
    const QJsonArray array =
        Json::encodeList(m_windows, [](const Session &s) { return toJson(s); });
    m_settings.set(Settings::OpenWindows, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

void OpenWindows::update(const Session &session)
{
    QM_ASSERT_MAIN_THREAD();
    const auto it = std::find_if(m_windows.begin(), m_windows.end(),
                                 [&session](const Session &s) { return s.id == session.id; });
    if (it != m_windows.end()) {
        // Set aside first, because the assignment replaces the whole record, frame included. A
        // window not yet recorded keeps the frame its session brings.
        const auto frame = it->frame;
        *it = session;
        it->frame = frame;
    } else {
        m_windows.append(session);
    }
    write();
}

void OpenWindows::moved(const QUuid &id, const QRectF &frame)
{
    QM_ASSERT_MAIN_THREAD();
    const auto it = std::find_if(m_windows.begin(), m_windows.end(),
                                 [&id](const Session &s) { return s.id == id; });
    if (it == m_windows.end())
        return;
    // A QRectF may have negative sizes: a width of -800 is stored as 800, with x and y unchanged.
    it->frame = QList<double>{frame.x(), frame.y(), qAbs(frame.width()), qAbs(frame.height())};
    write();
}

void OpenWindows::closed(const QUuid &id)
{
    QM_ASSERT_MAIN_THREAD();
    // Windows that close during the quit must stay recorded, or there would be nothing left to
    // reopen.
    if (m_quitting)
        return;
    m_windows.removeIf([&id](const Session &s) { return s.id == id; });
    write();
}

QList<Session> OpenWindows::takeSaved()
{
    QM_ASSERT_MAIN_THREAD();
    QList<Session> saved;
    bool readable = m_settings.holdsText(Settings::OpenWindows);
    const QByteArray data = m_settings.get(Settings::OpenWindows);
    if (readable && !data.isEmpty()) {
        try {
            // A decoding failure throws before the assignment, so saved stays empty and no partial
            // list is returned.
            saved = Json::decodeList<Session>(Json::parseArray(data), Settings::OpenWindows,
                                              sessionFromJson);
        } catch (const Json::DecodingError &) {
            readable = false;
        }
    }
    // Nothing is reopened from a value that cannot be read, but it is kept beside the key
    // rather than overwritten: it may hold windows a newer version wrote.
    if (!readable)
        m_settings.keepBackup(Settings::OpenWindows);
    // Only after the backup, since this write replaces the stored value.
    m_windows.clear();
    write();
    return saved;
}

void OpenWindows::setQuitting()
{
    QM_ASSERT_MAIN_THREAD();
    m_quitting = true;
}
