/*
 * Lays a drag's share, held in memory, over the stored one until endDrag() or store() writes to
 * the setting. The write comes back through the onChange callback as changed().
 */
#include "kit/SplitShare.h"

#include "platform/Defaults.h"
#include "kit/SplitSizes.h"

SplitShare::SplitShare(Defaults &settings, const Setting<double> &setting, double fallback,
                       QObject *parent)
    : QObject(parent), m_settings(settings), m_setting(setting), m_fallback(fallback)
{
    m_settings.onChange(m_setting, this, [this] { Q_EMIT changed(); });
}

double SplitShare::stored() const
{
    return SplitSizes::share(m_settings.object(m_setting.key), m_fallback);
}

double SplitShare::current() const
{
    return m_dragging.value_or(stored());
}

void SplitShare::drag(double share)
{
    // An empty optional equals no number, so the first drag() takes effect even at the stored
    // share.
    if (m_dragging == share)
        return;
    m_dragging = share;
    Q_EMIT changed();
}

void SplitShare::endDrag()
{
    if (!m_dragging)
        return;
    const double reached = *m_dragging;
    // Cleared before the write, so listeners reading current() get the stored share.
    m_dragging.reset();
    // Writing tells every split on this key, this one included.
    m_settings.set(m_setting, reached);
}

void SplitShare::store(double share)
{
    m_dragging.reset();
    m_settings.set(m_setting, share);
}
