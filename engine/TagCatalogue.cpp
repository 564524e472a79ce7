/*
 * Builds the fixed table of tags behind the picker. Small helpers turn string literals into
 * entries, a builder groups the entries into tabs, and the accessor keeps the finished list in a
 * static that callers share read-only. Adding an entry here offers a tag to the user but does not
 * make it work; the code that computes its value lies elsewhere.
 */
#include "engine/TagCatalogue.h"

namespace {

// A tag with an optional example, description and syntax.
TTagCatalogueEntry E(const char *Tag, const char *Insert = "", const char *Description = "", const char *Syntax = "")
{
    // The texts are copied into QStrings, so the entry keeps no pointer to its arguments.
    TTagCatalogueEntry R;
    R.Tag = QString::fromUtf8(Tag);
    // An empty example falls back to the tag: "<MD5>" inserts itself, while "<Inc Nr>" inserts
    // "<Inc Nr:1>". The first character is read without a null test, so pass "" and not nullptr.
    R.Insert = *Insert ? QString::fromUtf8(Insert) : R.Tag;
    R.Description = QString::fromUtf8(Description);
    R.Syntax = QString::fromUtf8(Syntax);
    return R;
}

// A tag with a description and no example.
TTagCatalogueEntry D(const char *Tag, const char *Description)
{
    // The empty example makes E insert the bare tag, and the syntax hint stays empty.
    return E(Tag, "", Description);
}

// Sets nothing but the kind, so tag, inserted text and caption are empty. Code that walks the
// entries has to test Kind before it treats one as a label.
TTagCatalogueEntry Separator()
{
    TTagCatalogueEntry R;
    R.Kind = TTagCatalogueKind::tckSeparator;
    return R;
}

// The file kind is not in this entry but in MoreKind of its tab. Both go together in Build: Audio,
// Image, Video and Doc have the link and name a kind, while the other tabs have neither.
TTagCatalogueEntry More()
{
    TTagCatalogueEntry R;
    R.Kind = TTagCatalogueKind::tckMore;
    return R;
}

// The tabs are aggregates filled by position: caption, help keyword, kind for the link, entries.
// Reordering the fields of TTagCatalogueTab therefore means changing each tab here too.
QList<TTagCatalogueTab> Build()
{
    QList<TTagCatalogueTab> Tabs;
    // The counter examples give just the start. TagIncNr takes a step of 1 when the second
    // parameter is absent, so "<Inc Nr:1>" counts 1, 2, 3.
    Tabs.append({QStringLiteral("Default"), QStringLiteral("tags_default"), mftUnknown,
        {E("<Inc Nr>", "<Inc Nr:1>", "Incrementing number", "<Inc Nr:Start:Step>"),
            E("<Inc NrDir>", "<Inc NrDir:1>", "Incrementing number per folder", "<Inc NrDir:Start:Step>"),
            E("<Inc Alpha>", "<Inc Alpha:A>", "Incrementing letter", "<Inc Alpha:Start:Step>"),
            D("<Name>", "File name without extension"), D("<Ext>", "File extension without the dot"),
            E("<FolderName>", "<FolderName:1>", "Folder name", "<FolderName:Index>"),
            D("<Num Files>", "Total number of files in the folder"),
            D("<Num Dirs>", "Total number of folders in the folder"),
            D("<Num Items>", "Total number of files in the list"),
            E("<Word>", "<Word:1>", "Indexed word of the filename", "<Word:Index>"), E("<MediaType>")}});
    Tabs.append({QStringLiteral("Audio"), QStringLiteral("tags_audio"), mftAudio,
        {E("<Album>"), E("<Artist>"), E("<Genre>"), E("<Title>"), E("<Audio Year>"), E("<Track>"), E("<TrackCount>"),
            E("<Disc>"), E("<DiscCount>"), More()}});
    // A tag can stand in several tabs: "<Title>" is also under Audio, Video and Doc, and "<Width>"
    // under Video. The tag text alone therefore does not identify an entry.
    Tabs.append({QStringLiteral("Image"), QStringLiteral("tags_image"), mftImage,
        {E("<Img Year>"), E("<Img Month>"), E("<Img Day>"), E("<Img Hour>"), E("<Img Min>"), E("<Img Sec>"),
            E("<Img SubSec>"), E("<Img DateOriginal>", "<Img DateOriginal:yyyy-mm-dd>"),
            E("<Img DateCreate>", "<Img DateCreate:yyyy-mm-dd>"),
            E("<Img TimeOriginal>", "<Img TimeOriginal:hh-nn-ss>"), E("<Img TimeCreate>", "<Img TimeCreate:hh-nn-ss>"),
            Separator(), E("<Img DPI>"), E("<Width>"), E("<Height>"), Separator(), E("<Author>"), E("<Copyright>"),
            E("<Subject>"), E("<Title>"), More()}});
    // The same nine tags stand here three times: plain, Created and Modified. In the time patterns
    // "nn" means minutes, as "mm" is the month, and hyphens join the parts because a colon
    // separates tag parameters.
    Tabs.append({QStringLiteral("Time"), QStringLiteral("tags_datetime"), mftUnknown,
        {E("<Date>", "<Date:yyyy-mm-dd>"), E("<Time>", "<Time:hh-nn-ss>"), E("<Year>"), E("<Month>"), E("<Day>"),
            E("<Hour>"), E("<Min>"), E("<Sec>"), E("<UnixTimestamp>"), Separator(),
            E("<Date Created>", "<Date Created:yyyy-mm-dd>"), E("<Time Created>", "<Time Created:hh-nn-ss>"),
            E("<Year Created>"), E("<Month Created>"), E("<Day Created>"), E("<Hour Created>"), E("<Min Created>"),
            E("<Sec Created>"), E("<UnixTimestamp Created>"), Separator(),
            E("<Date Modified>", "<Date Modified:yyyy-mm-dd>"), E("<Time Modified>", "<Time Modified:hh-nn-ss>"),
            E("<Year Modified>"), E("<Month Modified>"), E("<Day Modified>"), E("<Hour Modified>"), E("<Min Modified>"),
            E("<Sec Modified>"), E("<UnixTimestamp Modified>")}});
    // The fourth text is a hint for the user and is not inserted. "<Rand>" has an empty example
    // and inserts itself; TagRand then uses its defaults, 0 and the largest 32-bit integer.
    Tabs.append({QStringLiteral("Advanced"), QStringLiteral("tags_advanced"), mftUnknown,
        {E("<ExifTool>", "<ExifTool:tagname>", "Value from ExifTool",
             "<ExifTool:Value> ExifTool is an external program with support for additional image and document file "
             "formats"),
            E("<Substr>", "<Substr:1:1>", "Substring", "<Substr:Position:Count:Start>"),
            E("<RSubstr>", "<RSubstr:1:1>", "Substring - right", "<RSubstr:Position:Count:Start>"),
            E("<Csv>", "<Csv:1>", "From imported CSV file", "<Csv:Column>"),
            E("<Rand>", "", "Random number", "<Rand:Min:Max>"),
            E("<Rand Str>", "<Rand Str:8>", "Random string", "<Rand Str:Min:Max>"),
            E("<Inc Hex>", "<Inc Hex:1>", "Incrementing hex numbers", "<Inc Hex:Start:Step>"),
            E("<Inc Roman>", "<Inc Roman:1>", "Incrementing roman numerals", "<Inc Roman:Start:Step>"),
            E("<Dec Nr>", "<Dec Nr:1>", "Decrementing number"),
            E("<File Content>", "<File Content:0:0>", "A string from the file",
                "<File Content:Position:Count:Filename>"),
            E("<File Line>", "<File Line:1>", "A line from the file", "<File Line:Line:Filename>")}});
    Tabs.append({QStringLiteral("Filesize"), QStringLiteral("tags_filesize"), mftUnknown,
        {E("<Filesize Text>"), E("<Filesize B>"), E("<Filesize KB>"), E("<Filesize MB>"), E("<Filesize GB>"),
            E("<Filesize TB>")}});
    Tabs.append({QStringLiteral("Video"), QStringLiteral("tags_video"), mftVideo,
        {E("<Width>"), E("<Height>"), E("<FrameRate>"), E("<Title>"), E("<Genre>"), Separator(),
            E("<Video Date>", "<Video Date:yyyy-mm-dd>"), E("<Video Time>", "<Video Time:hh-nn-ss>"),
            E("<Video Date Year>"), E("<Video Date Month>"), E("<Video Date Day>"), E("<Video Date Hour>"),
            E("<Video Date Min>"), E("<Video Date Sec>"), Separator(), E("<Duration>"),
            D("<Duration Hour>", "Video play time (Hour)"), D("<Duration Min>", "Video play time (Minutes)"),
            D("<Duration Sec>", "Video play time (Seconds)"), More()}});
    // mftUnknown means here that the tab has no link; it does not restrict the files the tags are
    // used on.
    Tabs.append({QStringLiteral("GPS"), QStringLiteral("tags_gps"), mftUnknown,
        {D("<GPS Country>", "Country where picture was taken"),
            D("<GPS Country Short>", "Short version of GPS Country"), D("<GPS City>", "City where picture was taken"),
            D("<GPS State>", "State where picture was taken"), D("<GPS State Short>", "Short version of GPS State"),
            Separator(), D("<GPS Lat>", "Latitude"), D("<GPS Lat Deg>", "Latitude degrees"),
            D("<GPS Lat Min>", "Latitude minutes"), D("<GPS Lat Sec>", "Latitude seconds"),
            D("<GPS Lat Dir>", "Latitude direction"), Separator(), D("<GPS Lng>", "Longitude"),
            D("<GPS Lng Deg>", "Longitude degrees"), D("<GPS Lng Min>", "Longitude minutes"),
            D("<GPS Lng Sec>", "Longitude seconds"), D("<GPS Lng Dir>", "Longitude direction"), Separator(),
            D("<GPS Alt>", "Altitude")}});
    Tabs.append({QStringLiteral("Checksum"), QStringLiteral("tags_checksum"), mftUnknown, {E("<MD5>"), E("<SHA1>")}});
    // The help keyword cannot be derived from the caption: "Doc" has "tags_docs", and "Time" has
    // "tags_datetime".
    Tabs.append({QStringLiteral("Doc"), QStringLiteral("tags_docs"), mftDocument,
        {E("<Pages>"), E("<Creator>"), E("<Title>"), More()}});
    Tabs.append({QStringLiteral("Exe"), QStringLiteral("tags_exe"), mftUnknown,
        {E("<Exe Product>"), E("<Exe Version>"), E("<Exe VersionMajor>"), E("<Exe VersionMinor>"),
            E("<Exe FileVersion>"), E("<Exe Company>"), E("<Exe Description>")}});
    return Tabs;
}

}  // namespace

QString TTagCatalogueEntry::Caption() const
{
    // "<Ext>" gives "<Ext> - File extension without the dot", and "<MD5>" stays as it is.
    return Description.isEmpty() ? Tag : Tag + QStringLiteral(" - ") + Description;
}

// The list is built on the first call and lives until the program ends, so references to its tabs
// stay valid. C++ initialises a local static once, even when several threads arrive together.
const QList<TTagCatalogueTab> &TagCatalogue()
{
    static const QList<TTagCatalogueTab> Tabs = Build();
    return Tabs;
}
