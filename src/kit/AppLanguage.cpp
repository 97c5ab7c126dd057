#include "kit/AppLanguage.h"

#include "kit/AppSettings.h"
#include "kit/Relaunch.h"
#include "platform/Defaults.h"
#include "platform/Logging.h"
#include "platform/ProgramRunner.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

struct LanguageRow {
    AppLanguage::Value value;
    const char *raw;
    const char *title;
};

// Only the first title is translated: a language's own name reads the same in every language.
const LanguageRow languageRows[] = {
    {AppLanguage::System, "system", QT_TRANSLATE_NOOP("AppLanguage", "Same as the system")},
    {AppLanguage::English, "en", "English"},
    {AppLanguage::Dutch, "nl", "Nederlands"},
};

} // namespace

QList<AppLanguage> AppLanguage::allCases()
{
    QList<AppLanguage> all;
    for (const LanguageRow &row : languageRows)
        all.append(row.value);
    return all;
}

std::optional<AppLanguage> AppLanguage::fromRawValue(const QString &raw)
{
    for (const LanguageRow &row : languageRows) {
        if (raw == QLatin1String(row.raw))
            return AppLanguage(row.value);
    }
    return std::nullopt;
}

QString AppLanguage::rawValue() const
{
    return QLatin1String(languageRows[m_value].raw);
}

QString AppLanguage::title() const
{
    if (m_value == System)
        return QCoreApplication::translate("AppLanguage", languageRows[m_value].title);
    return QString::fromUtf8(languageRows[m_value].title);
}

AppLanguage AppLanguage::current(const Defaults &settings)
{
    const QJsonDocument stored = QJsonDocument::fromJson(settings.get(Settings::Languages));
    const QJsonArray codes = stored.array();
    if (!stored.isArray() || codes.isEmpty())
        return System;
    for (const QJsonValue &code : codes) {
        if (!code.isString())
            return System;
    }
    return codes.first().toString().startsWith(QLatin1String("nl")) ? Dutch : English;
}

void AppLanguage::apply(Defaults &settings) const
{
    if (m_value == System) {
        settings.remove(Settings::Languages);
        return;
    }
    const QJsonArray codes{rawValue()};
    settings.set(Settings::Languages, QJsonDocument(codes).toJson(QJsonDocument::Compact));
}

void AppLanguage::install(const Defaults &settings)
{
    const AppLanguage language = current(settings);
    const QLocale locale = language == System ? QLocale::system() : QLocale(language.rawValue());
    if (language != System)
        QLocale::setDefault(locale);
    // Our texts are English whatever the choice, and give one form for every count in the
    // source ("%n server(s)"); their English forms for one and for more come from a
    // translation of their own.
    auto *english = new QTranslator(QCoreApplication::instance());
    if (english->load(QStringLiteral(":/translations/quillmere_en.qm"))) {
        QCoreApplication::installTranslator(english);
    } else {
        qCWarning(lcApp) << "The English plural forms are missing from the program";
        delete english;
    }
    auto *qt = new QTranslator(QCoreApplication::instance());
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt);
    } else {
        // English, or a language Qt has no translation for here.
        delete qt;
    }
}

bool AppLanguage::relaunch()
{
    try {
        Relaunch::startAfterExit(QCoreApplication::applicationFilePath());
    } catch (const ProgramRunner::Failure &failure) {
        qCWarning(lcApp).noquote() << "Can't restart:" << failure.message();
        return false;
    }
    // Queued, so that it also works before the event loop runs; the quit can still be cancelled
    // (the script then waits for whenever the process ends).
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                              Qt::QueuedConnection);
    return true;
}
