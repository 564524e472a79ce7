#include "core/LangTranslator.h"

#include "core/lang.h"

#include <QCoreApplication>
#include <QPointer>

namespace {
QPointer<TLangTranslator> Installed;
}

QString TLangTranslator::translate(const char *, const char *sourceText, const char *, int) const
{
    if (!sourceText || TLang::IsEnglish())
        return QString();
    return TLang::TranslateText(QString::fromUtf8(sourceText));
}

bool TLangTranslator::isEmpty() const
{
    // Never empty: Qt sends LanguageChange only for a translator with
    // content, and a switch back to English must retranslate too.
    return false;
}

void TLangTranslator::Install()
{
    if (Installed || !QCoreApplication::instance())
        return;
    Installed = new TLangTranslator(QCoreApplication::instance());
    QCoreApplication::installTranslator(Installed);
}

void TLangTranslator::Retranslate()
{
    if (!Installed || !QCoreApplication::instance())
        return;
    // Installing sends LanguageChange to the application and its windows.
    QCoreApplication::removeTranslator(Installed);
    QCoreApplication::installTranslator(Installed);
}
