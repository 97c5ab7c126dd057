#pragma once

#include <QCoreApplication>
#include <QTranslator>

// A language that marks every text with its context and count, "[Context n] text" (n is -1
// without a count), so that a test sees which texts are translated, in which context and with
// which plural count. Installed for as long as it lives.
class MarkingTranslator : public QTranslator {
public:
    MarkingTranslator() { QCoreApplication::installTranslator(this); }
    ~MarkingTranslator() override { QCoreApplication::removeTranslator(this); }

    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *,
                      int n) const override
    {
        return QStringLiteral("[%1 %2] %3")
            .arg(QLatin1String(context))
            .arg(n)
            .arg(QString::fromUtf8(sourceText));
    }
};
