/*
 * Offers member names to script authors in a QScintilla editor, after a typed dot or on
 * Ctrl+Space. The word in front picks the root, app or item list; Show opens it and keeps in
 * FStart where the replacement will begin. A chosen entry goes to Complete, which replaces the
 * text from FStart to the caret. Entries serve as both display text and data: InsertText cuts the
 * name out of them, so each must begin with the name, followed by a bracket or colon.
 */
#include "ui/dialogs/ScriptCompletion.h"

#include "metadata/metadata.h"

#include <QKeyEvent>
#include <Qsci/qsciscintilla.h>

namespace {

// Comes back with userListActivated, so a choice from a list opened under another id is ignored.
constexpr int ListId = 1;

// Letters and digits of any script count here, unlike in IsIdentifier, which takes ASCII only.
bool IsWordChar(QChar C)
{
    return C.isLetterOrNumber() || C == u'_' || C == u'$';
}

// An empty key counts as one too: it gives "key: string".
bool IsIdentifier(const QString &Key)
{
    // The first character must be a letter: "Make2" passes, while "2nd", "_id" and "a-b" do not.
    for (qsizetype I = 0; I < Key.size(); ++I) {
        const char16_t C = Key[I].unicode();
        const bool Letter = (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z');
        const bool Other = (C >= u'0' && C <= u'9') || C == u'_';
        if (I == 0 ? !Letter : !(Letter || Other))
            return false;
    }
    return true;
}

}  // namespace

TScriptCompletion::TScriptCompletion(QsciScintilla *Editor)
    : QObject(Editor)
    , FEditor(Editor)
{
    setObjectName(QStringLiteral("SynCompletion1"));
    // Rows visible at once; a longer list scrolls.
    FEditor->SendScintilla(QsciScintilla::SCI_AUTOCSETMAXHEIGHT, 12);
    FEditor->SendScintilla(QsciScintilla::SCI_AUTOCSETIGNORECASE, 1);
    // Shown in the given order, searched sorted.
    FEditor->SendScintilla(QsciScintilla::SCI_AUTOCSETORDER, 2);
    // Keeps the list open when the caret returns to where it was opened, as after deleting the
    // letters typed since.
    FEditor->SendScintilla(QsciScintilla::SCI_AUTOCSETCANCELATSTART, 0);
    // Brackets end the member being typed. A dot does too, but it opens the
    // next object's list instead (a stop character would close that at once).
    FEditor->SendScintilla(QsciScintilla::SCI_AUTOCSTOPS, "()[]");
    connect(FEditor, &QsciScintilla::SCN_CHARADDED, this, [this](int Ch) {
        if (Ch == '.')
            ExecuteAfterDot();
    });
    connect(FEditor, &QsciScintilla::userListActivated, this, [this](int Id, const QString &Text) {
        if (Id == ListId)
            Complete(Text);
    });
    FEditor->installEventFilter(this);
}

TScriptCompletion::~TScriptCompletion()
{
    if (FEditor) {
        FEditor->removeEventFilter(this);
        disconnect(FEditor, nullptr, this, nullptr);
    }
}

QStringList TScriptCompletion::RootList()
{
    return {QStringLiteral("app: object"), QStringLiteral("item: object")};
}

QStringList TScriptCompletion::AppList()
{
    return {QStringLiteral("currentIndex: integer [readonly]"), QStringLiteral("currentItem: object [readonly]"),
        QStringLiteral("itemCount: integer [readonly]"), QStringLiteral("prevItem: object [readonly]"),
        QStringLiteral("parseTags(tags): string"), QStringLiteral("exifToolValue(tag): string"),
        QStringLiteral("log(str)"), QStringLiteral("getItem(index): object")};
}

QStringList TScriptCompletion::ItemList()
{
    QStringList R {QStringLiteral("createdDate: string"), QStringLiteral("errorcode: integer"),
        QStringLiteral("errorMessage: string"), QStringLiteral("ext: string"), QStringLiteral("filename: string"),
        QStringLiteral("isAudio: boolean"), QStringLiteral("isDocument: boolean"), QStringLiteral("isImage: boolean"),
        QStringLiteral("isVideo: boolean"), QStringLiteral("GPSExists: boolean"), QStringLiteral("mediaDate: string"),
        QStringLiteral("mediaType: string"), QStringLiteral("modifiedDate: string"), QStringLiteral("name: string"),
        QStringLiteral("newBasename: string"), QStringLiteral("newExt: string"), QStringLiteral("newName: string"),
        QStringLiteral("newPath: string"), QStringLiteral("path: string"), QStringLiteral("size: integer")};
    // A key usable as a plain name is listed like a property. Any other is offered as a call with
    // the key in quotes, so "a-b" becomes metadata('a-b'): string.
    for (const QString &Key : GetKnownMetaKeys())
        R.append(IsIdentifier(Key) ? Key + QStringLiteral(": string")
                                   : QStringLiteral("metadata('") + Key + QStringLiteral("'): string"));
    return R;
}

// Words are matched with case, so "App" finds nothing. An unknown object gives an empty list, for
// which Show opens no window.
QStringList TScriptCompletion::ListFor(const QString &Word)
{
    if (Word.isEmpty())
        return RootList();
    if (Word == u"app" || Word == u"document" || Word == u"window")
        return AppList();
    if (Word == u"item")
        return ItemList();
    return {};
}

// Turns a display entry into the text to insert: "size: integer" gives size, and "getItem(index):
// object" gives getItem() without its parameter names. A metadata entry keeps its quoted key,
// since everything before the first colon is taken.
QString TScriptCompletion::InsertText(const QString &Entry)
{
    const bool Call = Entry.contains(u'(');
    if (Call && Entry.startsWith(QLatin1String("metadata(")))
        return Entry.left(Entry.indexOf(u':'));
    qsizetype End = 0;
    while (End < Entry.size() && (Entry[End].isLetterOrNumber() || Entry[End] == u'_'))
        ++End;
    return Entry.left(End) + (Call ? QStringLiteral("()") : QString());
}

QString TScriptCompletion::WordBefore(int Pos) const
{
    // Positions are UTF-8 byte offsets.
    const int Line = int(FEditor->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, Pos));
    // Only the line of Pos is searched, so an object on the line above a leading dot is not found.
    const int Start = int(FEditor->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, Line));
    QByteArray Bytes = FEditor->bytes(Start, Pos);
    // The copy ends with the NUL of the engine's text range.
    while (Bytes.endsWith('\0'))
        Bytes.chop(1);
    const QString Before = QString::fromUtf8(Bytes);
    qsizetype From = Before.size();
    // Walks back over word characters: "x = app" gives app, and text ending in a space or bracket
    // gives an empty word.
    while (From > 0 && IsWordChar(Before[From - 1]))
        --From;
    return Before.mid(From);
}

void TScriptCompletion::Show(const QStringList &Entries, int Start, const QString &Typed)
{
    FShown = Entries;
    FStart = Start;
    if (Entries.isEmpty())
        return;
    // A user list only reports the choice and inserts nothing itself; Complete does the replacing.
    FEditor->showUserList(ListId, Entries);
    if (!Typed.isEmpty())
        FEditor->SendScintilla(QsciScintilla::SCI_AUTOCSELECT, Typed.toUtf8().constData());
}

void TScriptCompletion::ExecuteAfterDot()
{
    // The caret becomes the start, so letters typed while the list is open lie between it and the
    // later caret and are replaced by the entry.
    const int Caret = int(FEditor->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS));
    // The dot was just typed: the object's word ends before it.
    Show(ListFor(WordBefore(Caret - 1)), Caret, QString());
}

// Works out the object and the part already typed. For "item.na" with the caret at 7, Typed is
// "na", Start is 5, the character at 4 is the dot, and WordBefore(4) gives "item". Without a dot
// in front, the root list is used.
void TScriptCompletion::ExecuteForWord()
{
    const int Caret = int(FEditor->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS));
    const QString Typed = WordBefore(Caret);
    // The length is counted in UTF-8 bytes to match editor positions: an "é" is one QChar but two
    // bytes.
    const int Start = Caret - int(Typed.toUtf8().size());
    const char Prev = Start > 0 ? char(FEditor->SendScintilla(QsciScintilla::SCI_GETCHARAT, Start - 1)) : 0;
    const QStringList All = Prev == '.' ? ListFor(WordBefore(Start - 1)) : RootList();
    QStringList Matching;
    for (const QString &E : All)
        if (E.startsWith(Typed, Qt::CaseInsensitive))
            Matching.append(E);
    // A single match is inserted without opening a list. Show is not called then, so FStart has to
    // be set here.
    if (Matching.size() == 1) {
        FStart = Start;
        Complete(Matching.first());
        return;
    }
    // The whole list is shown, not just the matches, and the typed word serves to move the
    // selection.
    Show(All, Start, Typed);
}

void TScriptCompletion::Complete(const QString &Entry)
{
    // FStart is reset to -1 at the end, so one start position serves a single insertion.
    if (FStart < 0)
        return;
    if (FEditor->isListActive())
        FEditor->cancelList();
    const int Caret = int(FEditor->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS));
    const QByteArray Text = InsertText(Entry).toUtf8();
    // If the caret has moved in front of the start, the range is empty: with start 10 and caret 8,
    // the entry goes in at 8 and nothing is deleted.
    FEditor->SendScintilla(QsciScintilla::SCI_SETTARGETSTART, qMin(FStart, Caret));
    FEditor->SendScintilla(QsciScintilla::SCI_SETTARGETEND, Caret);
    FEditor->SendScintilla(QsciScintilla::SCI_REPLACETARGET, uintptr_t(Text.size()), Text.constData());
    // Puts the caret behind the inserted bytes: start 5 and getItem() with its 9 bytes give 14,
    // after the closing bracket.
    FEditor->SendScintilla(QsciScintilla::SCI_GOTOPOS, int(qMin(FStart, Caret) + Text.size()));
    FStart = -1;
}

bool TScriptCompletion::IsActive() const
{
    return FEditor->isListActive();
}

bool TScriptCompletion::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FEditor && Event->type() == QEvent::KeyPress) {
        auto *K = static_cast<QKeyEvent *>(Event);
        // Other modifiers held along with Ctrl do not matter. The key is consumed, so the editor
        // never gets it as input.
        if (K->key() == Qt::Key_Space && (K->modifiers() & Qt::ControlModifier)) {
            ExecuteForWord();
            return true;
        }
    }
    return QObject::eventFilter(Watched, Event);
}
