/*
 * Shows tags as clickable labels on tabs and puts the clicked label's text into one line edit or
 * text editor. The constructor makes the favourites tab, then one tab for each in the catalogue;
 * FPages runs parallel to the tabs, so an index means the same in both. Favourites live in
 * Config().FavTags, and each change made here goes through RebuildFavorites, which deletes and
 * recreates the labels of that tab. Metadata tags are added below a tab's link by MoreClick on its
 * first expansion. The tab shown is stored by PageChanged and brought back shortly after creation
 * by ShowStoredPage.
 */
#include "ui/dialogs/InsertTagU.h"

#include "core/lang.h"
#include "core/uConfig.h"
#include "engine/TagCatalogue.h"
#include "metadata/metadata.h"
#include "ui/dialogs/MethodFrameCommon.h"
#include "ui/helpers/GuiHelper.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

TBLabel::TBLabel(const QString &Caption, const QString &InsertText, QWidget *Parent)
    : QLabel(Caption, Parent)
    , InsertText(InsertText)
{
    setCursor(Qt::PointingHandCursor);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Captions can hold tags in angle brackets, which automatic detection could take for HTML.
    setTextFormat(Qt::PlainText);
}

void TBLabel::mouseReleaseEvent(QMouseEvent *Event)
{
    QLabel::mouseReleaseEvent(Event);
    if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()))
        emit Clicked(this);
}

namespace {

// The caption names what the next click does: txtless while the list is open, txtmore while it is
// closed.
QString MoreCaption(bool Expanded)
{
    return QStringLiteral("- ") + LangText(Expanded ? "txtless" : "txtmore") + QStringLiteral(" -");
}

}  // namespace

TInsertTag::TInsertTag(QWidget *Parent, QLineEdit *Target)
    : QWidget(Parent)
    , FEdit(Target)
{
    setObjectName(QStringLiteral("TagPicker"));
    FStoredPage = Config().InsertTagPageIndex;
    auto *L = new QVBoxLayout(this);
    L->setContentsMargins(0, 0, 0, 0);
    L->setSpacing(2);
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("PageControl"));
    Pages->setDocumentMode(true);
    Pages->setUsesScrollButtons(true);
    L->addWidget(Pages, 1);
    lblTagDocumentation = new QLabel(this);
    lblTagDocumentation->setObjectName(QStringLiteral("lblTagDocumentation"));
    lblTagDocumentation->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(FrameText("Tag documentation")));
    connect(lblTagDocumentation, &QLabel::linkActivated, this, [this] { TAppGuiHelper::OpenUserGuide(HelpKeyword()); });
    L->addWidget(lblTagDocumentation, 0, Qt::AlignRight);

    // Appends a page and its tab together. The returned reference points into FPages and holds
    // only until the next page is appended. The layout ends in a stretch from the start, so labels
    // go in before it and stay at the top.
    auto NewPage = [this](const QString &Caption, const QString &Keyword, int MoreKind) -> TPage & {
        TPage P;
        P.Scroll = new QScrollArea(Pages);
        P.Scroll->setWidgetResizable(true);
        P.Scroll->setFrameShape(QFrame::NoFrame);
        P.Content = new QWidget(P.Scroll);
        P.Layout = new QVBoxLayout(P.Content);
        P.Layout->setContentsMargins(6, 4, 6, 4);
        P.Layout->setSpacing(1);
        P.Layout->addStretch(1);
        P.Scroll->setWidget(P.Content);
        P.HelpKeyword = Keyword;
        P.MoreKind = MoreKind;
        Pages->addTab(P.Scroll, FrameText(Caption.toUtf8().constData()));
        FPages.append(P);
        return FPages.last();
    };
    // Comes first, because FavoritesPage is index 0.
    NewPage(QStringLiteral("Fav"), QStringLiteral("tags"), mftUnknown);
    for (const TTagCatalogueTab &Tab : TagCatalogue()) {
        TPage &P = NewPage(Tab.Caption, Tab.HelpKeyword, Tab.MoreKind);
        for (const TTagCatalogueEntry &Entry : Tab.Entries) {
            switch (Entry.Kind) {
            case TTagCatalogueKind::tckSeparator: P.Layout->insertSpacing(P.Layout->count() - 1, 8); break;
            case TTagCatalogueKind::tckMore: {
                P.More = AddLabel(P, P.Layout, MoreCaption(false), QString(), QString());
                P.More->setObjectName(QStringLiteral("lblMore"));
                P.More->setContextMenuPolicy(Qt::NoContextMenu);
                // AddLabel connected the label to InsertTagClick. This call drops every Clicked
                // connection to this object, so it has to come before MoreClick is connected.
                disconnect(P.More, &TBLabel::Clicked, this, nullptr);
                TBLabel *Link = P.More;
                connect(Link, &TBLabel::Clicked, this, [this, Link] { MoreClick(Link); });
                break;
            }
            case TTagCatalogueKind::tckTag: {
                QString Caption = Entry.Tag;
                if (!Entry.Description.isEmpty())
                    Caption += QStringLiteral(" - ") + FrameText(Entry.Description.toUtf8().constData());
                AddLabel(P, P.Layout, Caption, Entry.Insert, Entry.Syntax);
                // Both forms are noted in lower case, so MoreClick skips a metadata key the page
                // already offers under either one.
                P.Shown.append(Entry.Tag.toLower());
                P.Shown.append(Entry.Insert.toLower());
                break;
            }
            }
        }
    }
    RebuildFavorites();
    ApplyColors();
    // With no favourites the tab at index 0 is hidden, so the picker falls back to DefaultPage if
    // that one is still current.
    if (Pages->currentIndex() == FavoritesPage && !Pages->isTabVisible(FavoritesPage))
        Pages->setCurrentIndex(DefaultPage);
    // Connected only now, so the tab changes made while building do not overwrite the stored
    // index.
    connect(Pages, &QTabWidget::currentChanged, this, &TInsertTag::PageChanged);
    FBuilding = false;

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(5);
    connect(Timer1, &QTimer::timeout, this, &TInsertTag::ShowStoredPage);
    Timer1->start();
}

// Creates a label, places it and wires its click and right click. Layout is either the page's own,
// whose last item is the stretch, or that of the box under the link; the label's parent is chosen
// to match. BuildPopup relies on that parent to recognise favourites.
TBLabel *TInsertTag::AddLabel(
    TPage &Page, QVBoxLayout *Layout, const QString &Caption, const QString &Insert, const QString &Hint)
{
    auto *Label = new TBLabel(Caption, Insert, Layout == Page.Layout ? Page.Content : Layout->parentWidget());
    if (!Hint.isEmpty())
        Label->setToolTip(Hint);
    // Before the closing stretch of the page; the "More" box has none.
    if (Layout == Page.Layout)
        Layout->insertWidget(Layout->count() - 1, Label);
    else
        Layout->addWidget(Label);
    connect(Label, &TBLabel::Clicked, this, &TInsertTag::InsertTagClick);
    connect(Label, &QWidget::customContextMenuRequested, this, [this, Label](const QPoint &At) {
        QMenu *Menu = BuildPopup(Label);
        Menu->setAttribute(Qt::WA_DeleteOnClose);
        Menu->popup(Label->mapToGlobal(At));
    });
    // The wheel moves by whole label rows.
    Page.Scroll->verticalScrollBar()->setSingleStep(Label->sizeHint().height() + Page.Layout->spacing());
    return Label;
}

void TInsertTag::SetTargetEdit(QLineEdit *Edit)
{
    FEdit = Edit;
    FEditor = nullptr;
}

void TInsertTag::SetTargetEditor(QPlainTextEdit *Editor)
{
    FEditor = Editor;
    FEdit = nullptr;
}

// In the light scheme the page paints its own white background; in the dark one it fills nothing
// and uses the picker's palette. Labels get the palette one by one, those in the box under the
// link included, so this must run again after labels are added.
void TInsertTag::ApplyPageColors(TPage &Page)
{
    const bool Dark = TAppGuiHelper::Colors().DarkMode;
    QPalette Pal = palette();
    if (!Dark) {
        Pal.setColor(QPalette::Window, Qt::white);
        Pal.setColor(QPalette::WindowText, QColor(0x00, 0x66, 0xCC));
    }
    Page.Content->setAutoFillBackground(!Dark);
    Page.Content->setPalette(Pal);
    for (TBLabel *L : Page.Content->findChildren<TBLabel *>())
        L->setPalette(Pal);
}

void TInsertTag::ApplyColors()
{
    for (TPage &P : FPages)
        ApplyPageColors(P);
}

int TInsertTag::PageCount() const
{
    return Pages->count();
}

int TInsertTag::PageIndex() const
{
    return Pages->currentIndex();
}

// Timer1 stops even for an index that is then rejected. A hidden favourites tab is rejected like
// an index out of range.
void TInsertTag::SetPageIndex(int Index)
{
    if (Timer1)
        Timer1->stop();
    if (Index < 0 || Index >= Pages->count() || !Pages->isTabVisible(Index))
        return;
    Pages->setCurrentIndex(Index);
}

QString TInsertTag::HelpKeyword() const
{
    const int I = Pages->currentIndex();
    return I >= 0 && I < FPages.size() ? FPages.at(I).HelpKeyword : QStringLiteral("tags");
}

QList<TBLabel *> TInsertTag::Labels(int Page) const
{
    QList<TBLabel *> R;
    if (Page < 0 || Page >= FPages.size())
        return R;
    // findChildren follows creation order, which is the order on the page
    // except for the labels under "More": those come after the link.
    const TPage &P = FPages.at(Page);
    // Spacings and the stretch have no widget and are skipped. The box under the link is a plain
    // widget, so its labels are taken as a group at its place in the layout; before the first
    // expansion there is none.
    for (int i = 0; i < P.Layout->count(); ++i)
        if (auto *L = qobject_cast<TBLabel *>(P.Layout->itemAt(i)->widget()))
            R.append(L);
        else if (QWidget *W = P.Layout->itemAt(i)->widget())
            R.append(W->findChildren<TBLabel *>(QString(), Qt::FindDirectChildrenOnly));
    return R;
}

TBLabel *TInsertTag::FindLabel(int Page, const QString &InsertText) const
{
    // The link has an empty InsertText, so without the exclusion a search for empty text would
    // find it.
    for (TBLabel *L : Labels(Page))
        if (L != MoreLink(Page) && L->InsertText == InsertText)
            return L;
    return nullptr;
}

TBLabel *TInsertTag::MoreLink(int Page) const
{
    return Page >= 0 && Page < FPages.size() ? FPages.at(Page).More : nullptr;
}

void TInsertTag::InsertTagClick(TBLabel *Label)
{
    if (!Label)
        return;
    const QString Text = Label->InsertText;
    if (FEdit && FEdit->isEnabled()) {
        // At the caret, or before a selection, which stays in the text.
        const int At = FEdit->hasSelectedText() ? FEdit->selectionStart() : FEdit->cursorPosition();
        // With cd selected in abcdef, At is 2 and this call drops the selection, so a
        // three-character tag lands between b and c, and the caret ends at 5.
        FEdit->setCursorPosition(At);
        FEdit->insert(Text);
        FEdit->setFocus();
        FEdit->setCursorPosition(At + int(Text.size()));
    } else if (FEditor && FEditor->isEnabled()) {
        // As if typed: a selection is replaced, as keystrokes would.
        FEditor->insertPlainText(Text);
        FEditor->setFocus();
    }
}

void TInsertTag::MoreClick(TBLabel *Link)
{
    for (TPage &P : FPages) {
        if (P.More != Link)
            continue;
        // isHidden tells whether the box itself was hidden, whichever tab is showing; isVisible
        // would be false on a background tab.
        const bool Expand = !P.MoreBox || P.MoreBox->isHidden();
        if (Expand && !P.MoreBox) {
            P.MoreBox = new QWidget(P.Content);
            auto *BoxLayout = new QVBoxLayout(P.MoreBox);
            BoxLayout->setContentsMargins(0, 0, 0, 0);
            BoxLayout->setSpacing(P.Layout->spacing());
            P.Layout->insertWidget(P.Layout->indexOf(P.More) + 1, P.MoreBox);
            for (const QString &Key : GetKnownMetaKeysEx(TMetaFileType(P.MoreKind))) {
                const QString Tag = QLatin1Char('<') + Key + QLatin1Char('>');
                if (P.Shown.contains(Tag.toLower()))
                    continue;
                AddLabel(P, BoxLayout, Tag, Tag, QString());
                // Recorded at once, so keys that differ only in case give one label.
                P.Shown.append(Tag.toLower());
            }
            if (BoxLayout->isEmpty()) {
                auto *None = new QLabel(FrameText("No more tags\nAdd files with additional metadata"), P.MoreBox);
                None->setObjectName(QStringLiteral("lblNoMoreTags"));
                BoxLayout->addWidget(None);
            }
            ApplyPageColors(P);
        }
        P.MoreBox->setVisible(Expand);
        P.More->setText(MoreCaption(Expand));
        return;
    }
}

// Recreates the favourites tab from the settings. The old labels are deleted at once, so pointers
// to them are invalid afterwards; deletion also takes them out of the layout, leaving its stretch
// for AddLabel to insert before.
void TInsertTag::RebuildFavorites()
{
    TPage &P = FPages[FavoritesPage];
    for (TBLabel *L : P.Content->findChildren<TBLabel *>())
        delete L;
    P.Shown.clear();
    for (const QString &Fav : Config().FavTags) {
        AddLabel(P, P.Layout, Fav, Fav, QString());
        P.Shown.append(Fav.toLower());
    }
    ApplyPageColors(P);
    const bool Any = !Config().FavTags.isEmpty();
    // Read before hiding, since hiding the current tab can move the current index.
    const bool WasShown = Pages->currentIndex() == FavoritesPage;
    Pages->setTabVisible(FavoritesPage, Any);
    if (!Any && WasShown)
        Pages->setCurrentIndex(DefaultPage);
}

void TInsertTag::AddFavorite(const QString &Text)
{
    if (Text.isEmpty() || Config().FavTags.contains(Text))
        return;
    Config().FavTags.append(Text);
    RebuildFavorites();
}

void TInsertTag::RemoveFavorite(const QString &Text)
{
    if (Config().FavTags.removeAll(Text) == 0)
        return;
    RebuildFavorites();
}

void TInsertTag::MoveFavorite(const QString &Text, TFavoriteMove How)
{
    QStringList &Favs = Config().FavTags;
    const qsizetype I = Favs.indexOf(Text);
    if (I < 0)
        return;
    qsizetype To = I;
    switch (How) {
    case fmTop: To = 0; break;
    case fmUp: To = I - 1; break;
    case fmDown: To = I + 1; break;
    case fmBottom: To = Favs.size() - 1; break;
    }
    // With three favourites, moving the second up gives index 0; moving the first up gives -1 and
    // does nothing, as does moving the last down to 3.
    if (To < 0 || To >= Favs.size() || To == I)
        return;
    Favs.move(I, To);
    RebuildFavorites();
}

// Builds the menu for one label; the caller shows and frees it. The actions keep a copy of the
// text rather than the label, because a change to the favourites deletes the labels of that tab. A
// null label leaves just the help entry visible.
QMenu *TInsertTag::BuildPopup(TBLabel *Label)
{
    auto *Menu = new QMenu(this);
    const bool OnFavorites = Label && Label->parentWidget() == FPages.at(FavoritesPage).Content;
    const QString Text = Label ? Label->InsertText : QString();
    QAction *Help = Menu->addAction(FrameText("&Help"), this, [this] { TAppGuiHelper::OpenUserGuide(HelpKeyword()); });
    Help->setObjectName(QStringLiteral("mniHelp"));
    Help->setVisible(!OnFavorites);
    QAction *Add = Menu->addAction(FrameText("Add to favorites"), this, [this, Text] { AddFavorite(Text); });
    Add->setObjectName(QStringLiteral("mniAddToFavorites"));
    Add->setVisible(!OnFavorites && !Text.isEmpty() && !Config().FavTags.contains(Text));
    QAction *Remove = Menu->addAction(FrameText("Remove from favorites"), this, [this, Text] { RemoveFavorite(Text); });
    Remove->setObjectName(QStringLiteral("mniRemoveFromFavorites"));
    Remove->setVisible(OnFavorites);
    QMenu *Move = Menu->addMenu(FrameText("Move"));
    Move->menuAction()->setObjectName(QStringLiteral("mniMove"));
    Move->menuAction()->setVisible(OnFavorites);
    const std::pair<const char *, TFavoriteMove> Moves[]
        = {{"Top", fmTop}, {"Up", fmUp}, {"Down", fmDown}, {"Bottom", fmBottom}};
    for (const auto &[Caption, How] : Moves) {
        const TFavoriteMove M = How;
        // Queued: the move rebuilds the favourites tab, which deletes the label.
        Move->addAction(FrameText(Caption), this,
            [this, Text, M] { QTimer::singleShot(0, this, [this, Text, M] { MoveFavorite(Text, M); }); });
    }
    return Menu;
}

// If the favourites tab was stored but no favourites are left, the default tab is shown. An index
// beyond the tabs changes nothing.
void TInsertTag::ShowStoredPage()
{
    int Index = FStoredPage;
    if (Index == FavoritesPage && Config().FavTags.isEmpty())
        Index = DefaultPage;
    if (Index >= 0 && Index < Pages->count() && Pages->isTabVisible(Index))
        Pages->setCurrentIndex(Index);
}

void TInsertTag::PageChanged(int Index)
{
    if (FBuilding || Index < 0)
        return;
    Config().InsertTagPageIndex = Index;
    emit Changed();
}

void TInsertTag::changeEvent(QEvent *Event)
{
    // ApplyColors sets palettes on child widgets only, so it does not trigger this event again for
    // the picker.
    if (Event->type() == QEvent::PaletteChange)
        ApplyColors();
    QWidget::changeEvent(Event);
}
