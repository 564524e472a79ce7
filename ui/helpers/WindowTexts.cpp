/*
 * Remembers which text properties of a window came from the translator and sets them again in the
 * current language, leaving alone what has changed since.
 */
#include "ui/helpers/WindowTexts.h"

#include "core/LangTranslator.h"

#include <QObject>
#include <QVariant>

namespace {

constexpr const char *TextProperties[] = {"text", "toolTip", "title", "windowTitle", "placeholderText"};

}  // namespace

void TWindowTexts::Capture(QObject *Root)
{
    FTexts.clear();
    if (!Root)
        return;
    QList<QObject *> objects = Root->findChildren<QObject *>();
    objects.prepend(Root);
    for (QObject *object : objects) {
        for (const char *name : TextProperties) {
            const QVariant value = object->property(name);
            // An object without the property returns an invalid variant and is skipped here.
            if (value.typeId() != QMetaType::QString)
                continue;
            const QString english = TLangTranslator::SourceOf(value.toString());
            if (!english.isEmpty())
                FTexts.append({object, QByteArray(name), english, value.toString()});
        }
    }
}

void TWindowTexts::Apply()
{
    for (TText &text : FTexts) {
        // The target turns null once its object is destroyed. A text that differs from Shown was
        // set by someone else.
        if (!text.Target || text.Target->property(text.Property.constData()).toString() != text.Shown)
            continue;
        text.Shown = TLangTranslator::Text(text.English);
        text.Target->setProperty(text.Property.constData(), text.Shown);
    }
}
