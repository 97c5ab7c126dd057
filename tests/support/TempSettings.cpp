/*
 * Gives a test its own settings file in a temporary folder and can make it the process-wide one.
 * The constructor opens the file, registers defaults if asked, then swaps the shared pointer,
 * which the destructor puts back. More readers of the same file come from reopen().
 */
#include "TempSettings.h"

#include "app/ProductDefaults.h"
#include "platform/Defaults.h"

#include <QFile>
#include <QtGlobal>

TempSettings::TempSettings(Options options) : m_options(options)
{
    if (!m_dir.isValid())
        qFatal("TempSettings: no temporary folder: %s", qPrintable(m_dir.errorString()));
    m_settings = std::make_unique<Defaults>(path(QStringLiteral("settings.ini")));
    if (m_options & ProductDefaults)
        Settings::registerDefaults(*m_settings);
    if (m_options & Shared)
        m_previousShared = Defaults::setShared(m_settings.get());
}

TempSettings::~TempSettings()
{
    // Put back before m_settings is destroyed. Nested Shared fixtures must go in reverse order, or
    // a deleted object becomes shared again.
    if (m_options & Shared)
        Defaults::setShared(m_previousShared);
}

QString TempSettings::filePath() const
{
    return m_settings->filePath();
}

QString TempSettings::path(const QString &name) const
{
    return m_dir.filePath(name);
}

QString TempSettings::unwritablePath() const
{
    QFile blocker(path(QStringLiteral("config")));
    if (!blocker.open(QIODevice::WriteOnly))
        return {};
    return blocker.fileName() + QStringLiteral("/Quillmere.ini");
}

Defaults &TempSettings::reopen()
{
    m_settings->sync();
    for (const auto &reader : m_readers)
        reader->sync();
    // Held by pointer, so references returned earlier stay valid as the vector grows.
    m_readers.push_back(std::make_unique<Defaults>(filePath()));
    Defaults &reader = *m_readers.back();
    if (m_options & ProductDefaults)
        Settings::registerDefaults(reader);
    return reader;
}
