/*
 * Chooses the light or dark palette from the stored setting or the desktop's preference and puts
 * it on the whole application. apply() reads the setting when called, while the portal's signal
 * goes straight to setDark() as long as the desktop is followed. setDark() alone changes the
 * palette and emits darkChanged().
 */
#include "app/ui/Appearance.h"

#include "app/ColorSchemePortal.h"
#include "kit/AppearanceSettings.h"
#include "kit/ui/SchemePalette.h"
#include "platform/Defaults.h"
#include "platform/MainThread.h"

#include <QApplication>
#include <QDBusConnection>
#include <QStyle>
#include <QStyleFactory>

Appearance::Appearance(Defaults &settings, const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_settings(settings), m_portal(new ColorSchemePortal(bus, this))
{
    // A change of the desktop's preference is ignored while light or dark is fixed; apply() asks
    // the portal afresh once the setting is back to System.
    connect(m_portal, &ColorSchemePortal::prefersDarkChanged, this, [this](bool dark) {
        if (followsDesktop())
            setDark(dark);
    });
}

Appearance::~Appearance() = default;

Appearance &Appearance::shared()
{
    // The parent is qApp, so the application object must exist before the first call.
    static Appearance *appearance =
        new Appearance(Defaults::shared(), QDBusConnection::sessionBus(), qApp);
    return *appearance;
}

bool Appearance::followsDesktop() const
{
    return m_settings.get(Settings::Appearance) == Settings::Scheme::System;
}

void Appearance::apply()
{
    QM_ASSERT_MAIN_THREAD();
    // The palettes are Fusion's: other styles draw with colours of their own.
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    switch (m_settings.get(Settings::Appearance)) {
    case Settings::Scheme::Light:
        setDark(false);
        break;
    case Settings::Scheme::Dark:
        setDark(true);
        break;
    case Settings::Scheme::System:
        setDark(m_portal->prefersDark());
        break;
    }
}

void Appearance::setDark(bool dark)
{
    // m_dark starts as false, so without m_applied a first setDark(false) would look like no
    // change and the light palette would never be set.
    const bool changed = !m_applied || m_dark != dark;
    m_applied = true;
    m_dark = dark;
    if (!changed)
        return;
    QApplication::setPalette(SchemePalette::of(dark));
    Q_EMIT darkChanged(dark);
}

namespace Prefs {
void applyAppearance()
{
    ::Appearance::shared().apply();
}
} // namespace Prefs
