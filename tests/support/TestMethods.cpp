/*
 * Resolves a name collision by numbering, from Index on, the items whose new full path equals the
 * given item's once A to Z are folded.
 */
#include "tests/support/TestMethods.h"

#include "core/BatchList.h"

namespace {

QString Folded(const QString &Text)
{
    QString s = Text;
    for (QChar &c : s)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(char16_t(c.unicode() + 32));
    return s;
}

} // namespace

void TAppendNumberTestRule::Resolve(TRenInfo *Item, int Index)
{
    ++ResolveCount;
    // Taken before the loop, which may rename Item itself; the later items could not match after
    // that.
    const QString target = Folded(Item->GetNewFullPath());
    int n = 1;
    for (int i = Index; i < Items->Count(); ++i) {
        TRenInfo *other = Items->GetItem(i);
        if (Folded(other->GetNewFullPath()) != target)
            continue;
        const QString name = other->NewName();
        const QString base = NameBase(name), ext = NameExtension(name);
        other->SetNewName(base + Separator + QStringLiteral("%1").arg(n++, 3, 10, QChar(u'0')) + ext);
        other->SetErrorCode(130);
    }
}
