#pragma once

// The texts of one window kept by their English source, so the window can
// set them again when the language changes (QEvent::LanguageChange).

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>

class QObject;

class TWindowTexts
{
public:
    // Remembers every text, toolTip, title, windowTitle and placeholderText
    // of Root and the objects below it that was given out as a window text
    // (see TLangTranslator::SourceOf). Call once the window is built.
    void Capture(QObject *Root);
    // Sets every remembered text in the current language; a text the window
    // has since set itself (a count, a state) is the window's to redo.
    void Apply();
    int Count() const { return int(FTexts.size()); }

private:
    struct TText
    {
        QPointer<QObject> Target;
        QByteArray Property;
        QString English;
        QString Shown;  // what the text was when captured or last applied
    };
    QList<TText> FTexts;
};
