#include "core/LangTranslator.h"

#include "core/lang.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QPointer>

namespace {
QPointer<TLangTranslator> Installed;

// Shown text -> English source. Window texts are few, so the map stays small.
// Qt may translate on several threads at once.
QHash<QString, QString> &Sources()
{
    static QHash<QString, QString> Map;
    return Map;
}
QMutex SourcesLock;
}  // namespace

QString TLangTranslator::translate(const char *, const char *sourceText, const char *, int) const
{
    if (!sourceText)
        return QString();
    const QString english = QString::fromUtf8(sourceText);
    const QString result = TLang::IsEnglish() ? QString() : TLang::TranslateText(english);
    Remember(result.isEmpty() ? english : result, english);
    return result;
}

void TLangTranslator::Remember(const QString &Shown, const QString &English)
{
    const QMutexLocker Lock(&SourcesLock);
    if (!Shown.isEmpty())
        Sources().insert(Shown, English);
    Sources().insert(English, English);
}

QString TLangTranslator::SourceOf(const QString &Shown)
{
    const QMutexLocker Lock(&SourcesLock);
    return Sources().value(Shown);
}

QString TLangTranslator::Text(const QString &English)
{
    const QString shown = TLang::IsEnglish() ? QString() : TLang::TranslateText(English);
    const QString result = shown.isEmpty() ? English : shown;
    Remember(result, English);
    return result;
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
