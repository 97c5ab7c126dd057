#include "model/OpenWindows.h"

#include "model/Json.h"
#include "model/PrefKeys.h"
#include "platform/Defaults.h"
#include "platform/MainThread.h"

#include <QJsonDocument>

namespace {

struct State {
    QList<Session> windows;
    bool quitting = false;
    Defaults *settings = nullptr;
};

State &state()
{
    static State s;
    return s;
}

Defaults &settings()
{
    return state().settings ? *state().settings : Defaults::shared();
}

void write()
{
    const QJsonArray array =
        Json::encodeList(state().windows, [](const Session &s) { return toJson(s); });
    settings().setData(Prefs::OpenWindows, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace

void OpenWindows::useSettings(Defaults *settings)
{
    state().settings = settings;
}

void OpenWindows::update(const Session &session)
{
    QM_ASSERT_MAIN_THREAD();
    QList<Session> &windows = state().windows;
    const auto it = std::find_if(windows.begin(), windows.end(),
                                 [&session](const Session &s) { return s.id == session.id; });
    if (it != windows.end()) {
        const auto frame = it->frame;
        *it = session;
        it->frame = frame;
    } else {
        windows.append(session);
    }
    write();
}

void OpenWindows::moved(const QUuid &id, const QRectF &frame)
{
    QM_ASSERT_MAIN_THREAD();
    QList<Session> &windows = state().windows;
    const auto it = std::find_if(windows.begin(), windows.end(),
                                 [&id](const Session &s) { return s.id == id; });
    if (it == windows.end())
        return;
    it->frame = QList<double>{frame.x(), frame.y(), qAbs(frame.width()), qAbs(frame.height())};
    write();
}

void OpenWindows::closed(const QUuid &id)
{
    QM_ASSERT_MAIN_THREAD();
    if (state().quitting)
        return;
    state().windows.removeIf([&id](const Session &s) { return s.id == id; });
    write();
}

QList<Session> OpenWindows::takeSaved()
{
    QM_ASSERT_MAIN_THREAD();
    QList<Session> saved;
    const QByteArray data = settings().data(Prefs::OpenWindows);
    if (!data.isEmpty()) {
        try {
            saved = Json::decodeList<Session>(Json::parseArray(data), Prefs::OpenWindows,
                                              sessionFromJson);
        } catch (const Json::DecodingError &) {
            // A value that cannot be read is dropped; windows are not worth a backup.
        }
    }
    state().windows.clear();
    write();
    return saved;
}

bool OpenWindows::quitting()
{
    return state().quitting;
}

void OpenWindows::setQuitting()
{
    QM_ASSERT_MAIN_THREAD();
    state().quitting = true;
}
