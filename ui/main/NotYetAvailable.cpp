/*
 * Switches controls on and off, but holds those whose object names are in one list disabled, with
 * a notice as tool tip. Apply handles a whole object tree and SetEnabled a single control; both
 * ask Contains and pass a match on to Disable. While the list is empty, as it is here, Apply
 * changes nothing and SetEnabled simply passes its flag on.
 */
#include "ui/main/NotYetAvailable.h"

#include "core/lang.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

const QStringList &TNotYetAvailable::Names()
{
    // Every command has its window now; a control added before its window
    // goes here until that window lands.
    static const QStringList List = {};
    return List;
}

bool TNotYetAvailable::Contains(const QObject *Control)
{
    return Control && !Control->objectName().isEmpty() && Names().contains(Control->objectName());
}

QString TNotYetAvailable::ToolTip(const QString &Caption)
{
    const QString English = QStringLiteral("not available yet");
    const QString Translated = TLang::TranslateText(English);
    const QString Text = Translated.isEmpty() ? English : Translated;
    // The ampersand marks a shortcut letter and has no place in a tool tip: "&Undo" becomes "Undo
    // (not available yet)". A caption that is empty after this gets the notice alone, with a
    // capital first letter.
    QString Clean = Caption;
    Clean.remove(QLatin1Char('&'));
    if (Clean.isEmpty())
        return Text.left(1).toUpper() + Text.mid(1);
    return Clean + QStringLiteral(" (") + Text + QLatin1Char(')');
}

namespace {

void Disable(QObject *Control)
{
    // The caption is kept aside once, so that a second pass does not stack notices.
    if (!Control->property("notYetCaption").isValid()) {
        QString Caption;
        if (auto *A = qobject_cast<QAction *>(Control))
            Caption = A->text();
        else if (auto *W = qobject_cast<QWidget *>(Control))
            Caption = W->toolTip().isEmpty() ? W->property("text").toString() : W->toolTip();
        Control->setProperty("notYetCaption", Caption);
    }
    const QString Tip = TNotYetAvailable::ToolTip(Control->property("notYetCaption").toString());
    if (auto *A = qobject_cast<QAction *>(Control)) {
        A->setEnabled(false);
        A->setToolTip(Tip);
        // A QMenu does not show its actions' tool tips by default, so the nearest menu among the
        // action's parents is told to. An action without such a parent keeps the tip without this
        // step.
        for (QObject *P = A->parent(); P; P = P->parent())
            if (auto *M = qobject_cast<QMenu *>(P)) {
                M->setToolTipsVisible(true);
                break;
            }
    } else if (auto *W = qobject_cast<QWidget *>(Control)) {
        W->setEnabled(false);
        W->setToolTip(Tip);
    }
}

}  // namespace

void TNotYetAvailable::Apply(QObject *Root)
{
    if (!Root)
        return;
    for (QObject *O : Root->findChildren<QObject *>())
        if (Contains(O))
            Disable(O);
}

void TNotYetAvailable::SetEnabled(QObject *Control, bool Enabled)
{
    if (!Control)
        return;
    if (Contains(Control)) {
        Disable(Control);
        return;
    }
    if (auto *A = qobject_cast<QAction *>(Control))
        A->setEnabled(Enabled);
    else if (auto *W = qobject_cast<QWidget *>(Control))
        W->setEnabled(Enabled);
}
