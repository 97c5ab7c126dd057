#pragma once

#include "platform/Setting.h"

#include <QObject>
#include <QString>
#include <optional>

class Defaults;

// The division of a split: the share of the whole kept in a setting, and the share a drag
// under way shows without writing it. The setting is written once per drag (or reset);
// every split on the same key follows a change made through the same settings. Main thread
// only.
class SplitShare : public QObject {
    Q_OBJECT
public:
    // The share lives in setting; fallback is its value while the setting is absent or not a
    // number.
    SplitShare(Defaults &settings, const Setting<double> &setting, double fallback,
               QObject *parent = nullptr);

    QString key() const { return m_setting.key; }
    // The stored share, read anew each time.
    double stored() const;
    // The share during a drag; none otherwise.
    std::optional<double> dragging() const { return m_dragging; }
    // What a layout uses: the share of the drag under way, else the stored one.
    double current() const;

    // Shows share while a drag is under way; the setting stays as it is.
    void drag(double share);
    // Ends a drag: the share it reached, if any, is stored.
    void endDrag();
    // Stores share (and ends any drag without storing its share).
    void store(double share);

Q_SIGNALS:
    // The share a layout uses may have changed.
    void changed();

private:
    Defaults &m_settings;
    Setting<double> m_setting;
    double m_fallback;
    std::optional<double> m_dragging;
};
