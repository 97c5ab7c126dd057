#include "kit/SplitShare.h"

#include "platform/Defaults.h"
#include "kit/SplitSizes.h"

SplitShare::SplitShare(Defaults &settings, const QString &key, double fallback, QObject *parent)
    : QObject(parent), m_settings(settings), m_key(key), m_fallback(fallback)
{
    connect(&m_settings, &Defaults::changed, this, [this](const QString &changedKey) {
        if (changedKey == m_key)
            Q_EMIT changed();
    });
}

double SplitShare::stored() const
{
    return SplitSizes::share(m_settings.object(m_key), m_fallback);
}

double SplitShare::current() const
{
    return m_dragging.value_or(stored());
}

void SplitShare::drag(double share)
{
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
    m_dragging.reset();
    // Writing tells every split on this key, this one included.
    m_settings.set(m_key, reached);
}

void SplitShare::store(double share)
{
    m_dragging.reset();
    m_settings.set(m_key, share);
}
