#pragma once

// The catalogue of tags the tag picker offers: tabs of entries with the text
// each inserts, a short description and the full syntax. Texts are English;
// the picker translates them when it shows them. Entries that are no
// registered tag (album, artist, title ...) work through the metadata
// fallback of the tag parser.

#include "metadata/metadata.h"

#include <QList>
#include <QString>

enum class TTagCatalogueKind
{
    tckTag,  // a label: caption from tag and description, inserts Insert
    tckSeparator,  // vertical space
    tckMore,  // the link that shows the metadata keys of the tab's file kind
};

struct TTagCatalogueEntry
{
    TTagCatalogueKind Kind = TTagCatalogueKind::tckTag;
    QString Tag;  // "<Inc Nr>"
    QString Insert;  // "<Inc Nr:1>"; the tag itself when there is no example
    QString Description;  // "Incrementing number"; may be empty
    QString Syntax;  // "<Inc Nr:Start:Step>"; the hint, may be empty

    // "<tag> - <description>", or the tag alone.
    QString Caption() const;
};

struct TTagCatalogueTab
{
    QString Caption;  // "Default"
    QString HelpKeyword;  // "tags_default"
    TMetaFileType MoreKind = mftUnknown;  // the kind the "More" link lists; mftUnknown: no link
    QList<TTagCatalogueEntry> Entries;
};

// The tabs after the favourites tab, in order.
const QList<TTagCatalogueTab> &TagCatalogue();
