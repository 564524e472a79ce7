#pragma once

// The tag picker: the tag catalogue on tabs as clickable labels, a tab of
// favourites, and the metadata keys seen so far behind a "More" link. A click
// inserts the label's text into the target edit box or text editor. The
// favourites and the tab shown last live in the settings ("fav_tags",
// "inserttag.pageindex").

#include <QLabel>
#include <QList>
#include <QString>
#include <QWidget>

class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QScrollArea;
class QTabWidget;
class QTimer;
class QVBoxLayout;

// One clickable catalogue entry; InsertText is what a click inserts.
class TBLabel : public QLabel
{
    Q_OBJECT

public:
    TBLabel(const QString &Caption, const QString &InsertText, QWidget *Parent);
    QString InsertText;

signals:
    void Clicked(TBLabel *Label);

protected:
    void mouseReleaseEvent(QMouseEvent *Event) override;
};

class TInsertTag : public QWidget
{
    Q_OBJECT

public:
    enum TFavoriteMove
    {
        fmTop,
        fmUp,
        fmDown,
        fmBottom
    };
    static constexpr int FavoritesPage = 0;
    static constexpr int DefaultPage = 1;

    explicit TInsertTag(QWidget *Parent, QLineEdit *Target = nullptr);

    // One of the two is the target; setting one clears the other.
    void SetTargetEdit(QLineEdit *Edit);
    void SetTargetEditor(QPlainTextEdit *Editor);
    // Light scheme: links in #0066CC on white; dark scheme: the palette's colours.
    void ApplyColors();

    int PageCount() const;
    int PageIndex() const;
    // An index out of range is ignored. Also stops the start-up restore of
    // the stored tab, so the owner's choice wins.
    void SetPageIndex(int Index);
    QString HelpKeyword() const;  // of the tab shown

    // The labels of a tab, top to bottom (the "More" links included).
    QList<TBLabel *> Labels(int Page) const;
    TBLabel *FindLabel(int Page, const QString &InsertText) const;
    TBLabel *MoreLink(int Page) const;

    void InsertTagClick(TBLabel *Label);
    void MoreClick(TBLabel *Link);

    // The favourites, in the settings; each change rebuilds the favourites tab.
    void AddFavorite(const QString &Text);
    void RemoveFavorite(const QString &Text);
    void MoveFavorite(const QString &Text, TFavoriteMove How);
    // The popup of a label on the page shown, with only the entries that apply.
    QMenu *BuildPopup(TBLabel *Label);

    QTabWidget *Pages = nullptr;
    QLabel *lblTagDocumentation = nullptr;
    QTimer *Timer1 = nullptr;  // 5 ms after creation: the stored tab is shown again

signals:
    void Changed();

protected:
    void changeEvent(QEvent *Event) override;

private:
    struct TPage
    {
        QScrollArea *Scroll = nullptr;
        QWidget *Content = nullptr;
        QVBoxLayout *Layout = nullptr;
        QString HelpKeyword;
        int MoreKind = 0;
        TBLabel *More = nullptr;
        QWidget *MoreBox = nullptr;  // the labels under the link, built on first expansion
        QStringList Shown;  // lower-cased tag texts already on the page
    };
    TBLabel *AddLabel(
        TPage &Page, QVBoxLayout *Layout, const QString &Caption, const QString &Insert, const QString &Hint);
    void RebuildFavorites();
    void ShowStoredPage();
    void PageChanged(int Index);
    void ApplyPageColors(TPage &Page);

    QList<TPage> FPages;
    QLineEdit *FEdit = nullptr;
    QPlainTextEdit *FEditor = nullptr;
    int FStoredPage = DefaultPage;
    bool FBuilding = true;
};
