#pragma once

// Member completion of the script editors: typing "." after "app" or
// "item" (or an empty word) offers that object's members; Ctrl+Space
// offers them for the word being typed and takes a single match at once.
// The chosen entry inserts its name: "()" follows a function's name, a
// metadata entry inserts its call with the quoted key.

#include <QObject>
#include <QStringList>

class QsciScintilla;

class TScriptCompletion : public QObject
{
    Q_OBJECT

public:
    // Attaches to Editor (not owned); goes with it.
    explicit TScriptCompletion(QsciScintilla *Editor);
    ~TScriptCompletion() override;

    static QStringList RootList();
    static QStringList AppList();
    // The fixed item members, then one entry per known metadata key.
    static QStringList ItemList();
    // The list for the word before the dot: "app", "document" and "window"
    // give the app list, "item" the item list, an empty word the root list.
    static QStringList ListFor(const QString &Word);
    // The text an entry inserts.
    static QString InsertText(const QString &Entry);

    // Opens the list for the word before the caret's dot (after typing ".").
    void ExecuteAfterDot();
    // Ctrl+Space: the members of the word's object that begin with what is
    // typed; a single one is inserted at once.
    void ExecuteForWord();
    // Replaces the typed part of the member by Entry's insert text.
    void Complete(const QString &Entry);

    bool IsActive() const;
    // The entries shown by the last opening.
    const QStringList &Shown() const { return FShown; }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    // The object word before the dot at DotPos (the dot's position).
    QString WordBefore(int Pos) const;
    void Show(const QStringList &Entries, int Start, const QString &Typed);

    QsciScintilla *FEditor;
    QStringList FShown;
    int FStart = -1;  // where the member's text begins
};
