#pragma once

// A QTranslator that serves window texts from the current language's
// catalogue (TLang), looked up by their English text. Install one with
// TLangTranslator::Install(); every language switch then re-installs it,
// which sends QEvent::LanguageChange so open windows retranslate.

#include <QTranslator>

class TLangTranslator : public QTranslator {
    Q_OBJECT
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override;

    // Creates the application's translator once (owned by the application).
    static void Install();
    // Re-installs it after a language switch; nothing when none is installed.
    static void Retranslate();
};
