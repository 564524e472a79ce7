/*
 * Parses an ID3v2 tag at the stream's position and stores the text of the frames it has a key for.
 * ReadFromStream takes in the header, copies the tag body into memory and calls ReadFrame until
 * that reports the end. ReadFrame works out a frame's bounds, strips what precedes the content and
 * has DecodeFrameText turn the rest into text. Identifier length, size coding and flag layout all
 * depend on MajorVersion, so ReadHeader must run before any frame is read.
 */
#include "metadata/id3.h"

#include "metadata/ByteReader.h"
#include "metadata/ReaderHelpers.h"

#include <QHash>
#include <algorithm>
#include <iterator>

namespace {

// One row of the identifier table. Three-letter and four-letter identifiers share the table, which
// works because their differing lengths keep them from colliding.
struct FrameName
{
    const char *Id;
    const char *Name;
};

// Version 2.3 and 2.4 identifiers first, then the version 2.2 ones.
const FrameName FrameNames[] = {
    {"COMM", "Comments"},
    {"GEOB", "General encapsulated object"},
    {"MCDI", "Music CD identifier"},
    {"OWNE", "Ownership frame"},
    {"PRIV", "Private frame"},
    {"PCNT", "Play counter"},
    {"POPM", "Popularimeter"},
    {"SYLT", "Synchronised lyric"},
    {"TALB", "Album"},
    {"TBPM", "BPM"},
    {"TCOM", "Composer"},
    {"TCON", "Genre"},
    {"TCOP", "Copyright message"},
    {"TDEN", "Encoding time"},
    {"TDLY", "Playlist delay"},
    {"TDOR", "Original release time"},
    {"TDRC", "Recording time"},
    {"TDRL", "Release time"},
    {"TDTG", "Tagging time"},
    {"TENC", "Encoded by"},
    {"TEXT", "Lyricist"},
    {"TFLT", "File type"},
    {"TIPL", "Involved people list"},
    {"TIT1", "Content group description"},
    {"TIT2", "Title"},
    {"TIT3", "Subtitle"},
    {"TKEY", "Initial key"},
    {"TLAN", "Language(s)"},
    {"TLEN", "Length"},
    {"TMCL", "Musician credits list"},
    {"TMED", "Media type"},
    {"TMOO", "Mood"},
    {"TOAL", "Original album"},
    {"TOFN", "Original filename"},
    {"TOLY", "Original lyricist"},
    {"TOPE", "Original artist"},
    {"TOWN", "File owner"},
    {"TPE1", "Lead performer"},
    {"TPE2", "Band"},
    {"TPE3", "Conductor"},
    {"TPE4", "Interpreted by"},
    {"TPOS", "Part of a set"},
    {"TPRO", "Produced notice"},
    {"TPUB", "Publisher"},
    {"TRCK", "Track number"},
    {"TRSN", "Internet radio station name"},
    {"TRSO", "Internet radio station owner"},
    {"TSOA", "Album sort order"},
    {"TSOP", "Performer sort order"},
    {"TSOT", "Title sort order"},
    {"TSRC", "ISRC (international standard recording code)"},
    {"TSSE", "Software"},
    {"TSST", "Set subtitle"},
    {"USER", "Terms of use"},
    {"USLT", "Unsynchronised lyric"},
    {"WCOM", "Commercial information"},
    {"WCOP", "Copyright"},
    {"WOAF", "Official audio file webpage"},
    {"WOAR", "Official artist"},
    {"WOAS", "Official audio source webpage"},
    {"WORS", "Official Internet radio station homepage"},
    {"WPAY", "Payment"},
    {"WPUB", "Publishers official webpage"},

    {"CNT", "PlayCounter"},
    {"COM", "Comment"},
    {"IPL", "InvolvedPeople"},
    {"POP", "Popularimeter"},
    {"SLT", "SynLyrics"},
    {"TAL", "Album"},
    {"TBP", "BeatsPerMinute"},
    {"TCM", "Composer"},
    {"TCO", "Genre"},
    {"TCP", "Compilation"},
    {"TCR", "Copyright"},
    {"TDA", "Date"},
    {"TDY", "PlaylistDelay"},
    {"TEN", "EncodedBy"},
    {"TFT", "FileType"},
    {"TIM", "Time"},
    {"TKE", "InitialKey"},
    {"TLA", "Language"},
    {"TLE", "Length"},
    {"TMT", "Media"},
    {"TOA", "OriginalArtist"},
    {"TOF", "OriginalFileName"},
    {"TOL", "OriginalLyricist"},
    {"TOR", "OriginalReleaseYear"},
    {"TOT", "OriginalAlbum"},
    {"TP1", "Artist"},
    {"TP2", "Band"},
    {"TP3", "Conductor"},
    {"TP4", "InterpretedBy"},
    {"TPA", "PartOfSet"},
    {"TPB", "Publisher"},
    {"TRC", "ISRC"},
    {"TRD", "RecordingDates"},
    {"TRK", "Track"},
    {"TSI", "Size"},
    {"TSS", "EncoderSettings"},
    {"TT1", "Grouping"},
    {"TT2", "Title"},
    {"TT3", "Subtitle"},
    {"TXT", "Lyricist"},
    {"TYE", "Year"},
    {"ULT", "Lyrics"},
    {"WAF", "FileURL"},
    {"WAR", "ArtistURL"},
    {"WAS", "SourceURL"},
    {"WCM", "CommercialURL"},
    {"WCP", "CopyrightURL"},
    {"WPB", "PublisherURL"},
};
// Guards against a row lost or added by accident; a deliberate change has to adjust the number.
static_assert(std::size(FrameNames) == 111);

// The ID3v1 list (0 to 79) and the Winamp extensions, in their published spelling.
const char *const Genres[] = {
    "Blues",
    "Classic Rock",
    "Country",
    "Dance",
    "Disco",
    "Funk",
    "Grunge",
    "Hip-Hop",
    "Jazz",
    "Metal",
    "New Age",
    "Oldies",
    "Other",
    "Pop",
    "R&B",
    "Rap",
    "Reggae",
    "Rock",
    "Techno",
    "Industrial",
    "Alternative",
    "Ska",
    "Death Metal",
    "Pranks",
    "Soundtrack",
    "Euro-Techno",
    "Ambient",
    "Trip-Hop",
    "Vocal",
    "Jazz+Funk",
    "Fusion",
    "Trance",
    "Classical",
    "Instrumental",
    "Acid",
    "House",
    "Game",
    "Sound Clip",
    "Gospel",
    "Noise",
    "AlternRock",
    "Bass",
    "Soul",
    "Punk",
    "Space",
    "Meditative",
    "Instrumental Pop",
    "Instrumental Rock",
    "Ethnic",
    "Gothic",
    "Darkwave",
    "Techno-Industrial",
    "Electronic",
    "Pop-Folk",
    "Eurodance",
    "Dream",
    "Southern Rock",
    "Comedy",
    "Cult",
    "Gangsta",
    "Top 40",
    "Christian Rap",
    "Pop/Funk",
    "Jungle",
    "Native American",
    "Cabaret",
    "New Wave",
    "Psychadelic",
    "Rave",
    "Showtunes",
    "Trailer",
    "Lo-Fi",
    "Tribal",
    "Acid Punk",
    "Acid Jazz",
    "Polka",
    "Retro",
    "Musical",
    "Rock & Roll",
    "Hard Rock",
    // 80
    "Folk",
    "Folk-Rock",
    "National Folk",
    "Swing",
    "Fast Fusion",
    "Bebob",
    "Latin",
    "Revival",
    "Celtic",
    "Bluegrass",
    "Avantgarde",
    "Gothic Rock",
    "Progressive Rock",
    "Psychedelic Rock",
    "Symphonic Rock",
    "Slow Rock",
    "Big Band",
    "Chorus",
    "Easy Listening",
    "Acoustic",
    "Humour",
    "Speech",
    "Chanson",
    "Opera",
    "Chamber Music",
    "Sonata",
    "Symphony",
    "Booty Bass",
    "Primus",
    "Porn Groove",
    "Satire",
    "Slow Jam",
    "Club",
    "Tango",
    "Samba",
    "Folklore",
    "Ballad",
    "Power Ballad",
    "Rhythmic Soul",
    "Freestyle",
    "Duet",
    "Punk Rock",
    "Drum Solo",
    "A capella",
    "Euro-House",
    "Dance Hall",
    "Goa",
    "Drum & Bass",
    "Club-House",
    "Hardcore",
    "Terror",
    "Indie",
    "BritPop",
    "Negerpunk",
    "Polsk Punk",
    "Beat",
    "Christian Gangsta Rap",
    "Heavy Metal",
    "Black Metal",
    "Crossover",
    "Contemporary Christian",
    "Christian Rock",
    "Merengue",
    "Salsa",
    "Thrash Metal",
    "Anime",
    "JPop",
    "Synthpop",
    // 148
    "Abstract",
    "Art Rock",
    "Baroque",
    "Bhangra",
    "Big Beat",
    "Breakbeat",
    "Chillout",
    "Downtempo",
    "Dub",
    "EBM",
    "Eclectic",
    "Electro",
    "Electroclash",
    "Emo",
    "Experimental",
    "Garage",
    "Global",
    "IDM",
    "Illbient",
    "Industro-Goth",
    "Jam Band",
    "Krautrock",
    "Leftfield",
    "Lounge",
    "Math Rock",
    "New Romantic",
    "Nu-Breakz",
    "Post-Punk",
    "Post-Rock",
    "Psytrance",
    "Shoegaze",
    "Space Rock",
    "Trop Rock",
    "World Music",
    "Neoclassical",
    "Audiobook",
    "Audio Theatre",
    "Neue Deutsche Welle",
    "Podcast",
    "Indie Rock",
    "G-Funk",
    "Dubstep",
    "Garage Rock",
    "Psybient",
};
// A genre's number is its position in the array, so an entry inserted or removed in the middle
// would rename all those after it. The valid numbers are 0 to 191.
static_assert(std::size(Genres) == 192);

// Hashes the rows by identifier, so that a lookup for each frame does not scan the array.
const QHash<QByteArray, QString> &FrameNameTable()
{
    // Built once on first use (thread-safe static initialisation), never changed.
    static const QHash<QByteArray, QString> table = [] {
        QHash<QByteArray, QString> t;
        t.reserve(qsizetype(std::size(FrameNames)));
        for (const auto &f : FrameNames)
            t.insert(QByteArray(f.Id), QString::fromLatin1(f.Name));
        return t;
    }();
    return table;
}

// These frames, in both identifier lengths, share one layout: encoding, language, a terminated
// description, then the text.
bool IsCommentLike(const QByteArray &Id)
{
    return Id == "COMM" || Id == "USLT" || Id == "COM" || Id == "ULT";
}

// Offset just past the zero character that ends a text of the encoding
// starting at from; -1 when there is none.
qsizetype AfterTerminator(const QByteArray &Bytes, qsizetype From, std::uint8_t Encoding)
{
    // UTF-16 is stepped in whole units from the start of the text. In the little-endian bytes 41
    // 00 00 01 a bytewise search would find a zero pair in the middle, across two characters.
    if (Encoding == 1 || Encoding == 2) {
        for (qsizetype i = From; i + 1 < Bytes.size(); i += 2)
            if (Bytes[i] == 0 && Bytes[i + 1] == 0)
                return i + 2;
        return -1;
    }
    // The single-byte encoding and UTF-8 end a text with one zero byte.
    const qsizetype z = Bytes.indexOf('\0', From);
    return z < 0 ? -1 : z + 1;
}

QString DecodeEncoded(std::uint8_t Encoding, const QByteArray &Text)
{
    TByteReader r = TByteReader::FromView(Text);
    // The numbers are the encoding byte of the frame. An unknown one yields an empty text, as its
    // bytes cannot be interpreted.
    switch (Encoding) {
    case 0: return ReadSysCPString(r, Text.size());
    case 1: return ReadUTF16WithBOM(r, Text.size());
    case 2: return ReadUTF16BEString(r, Text.size());
    case 3: return ReadUTF8String(r, Text.size());
    default: return {};
    }
}

// The text of a frame's content by the frame's layout.
QString DecodeFrameText(const QByteArray &Id, const QByteArray &Content)
{
    // Link frames have no encoding byte, so the content is text from its first byte. The
    // user-defined WXXX, which is laid out differently, has no key and does not get here.
    if (Id.startsWith('W'))
        return SysCPToUTF8(Content);
    if (Content.isEmpty())
        return {};
    const auto encoding = std::uint8_t(Content[0]);
    qsizetype start = 1;
    // USER has a language code but no description, so its text starts at offset 4. For a comment
    // of 00, "eng", 00, "Hi" the description is empty, its terminator is at offset 4 and the text
    // starts at 5.
    if (IsCommentLike(Id) || Id == "USER") {
        start += 3;  // language code
        if (start > Content.size())
            return {};
        if (IsCommentLike(Id)) {
            // The description is in the same encoding as the text, so the encoding decides how
            // wide its terminator is. Without a terminator there is no telling where the text
            // starts, and the result is empty.
            start = AfterTerminator(Content, start, encoding);
            if (start < 0)
                return {};
        }
    }
    return DecodeEncoded(encoding, Content.mid(start));
}

}  // namespace

QString ID3FrameKeyName(const QByteArray &FrameId)
{
    // An unknown identifier gives an empty string, which ReadFrame takes as the sign to pass the
    // frame over.
    return FrameNameTable().value(FrameId);
}

QString ID3GenreName(int Index)
{
    if (Index < 0 || Index >= int(std::size(Genres)))
        return {};
    return QString::fromLatin1(Genres[Index]);
}

// Turns a leading genre number in brackets into its name: "(17)" becomes "Rock". Whatever cannot
// be resolved comes back unchanged, such as "(RX)", "(200)" or a bare "17".
QString ID3ResolveGenre(const QString &Text)
{
    if (!Text.startsWith(u'('))
        return Text;
    const qsizetype close = Text.indexOf(u')');
    // Covers a missing bracket (-1) and an empty pair "()", where the closing one is at 1.
    if (close < 2)
        return Text;
    bool ok = false;
    const int n = Text.mid(1, close - 1).toInt(&ok, 10);
    if (!ok)
        return Text;
    const QString name = ID3GenreName(n);
    return name.isEmpty() ? Text : name;
}

// Joins four 7-bit groups into a 28-bit number; the top bit of each byte is ignored. Raw
// 0x00000201 gives 2 * 128 + 1 = 257.
std::uint32_t ID3SyncSafe(std::uint32_t Raw)
{
    return ((Raw >> 24) & 0x7F) << 21 | ((Raw >> 16) & 0x7F) << 14 | ((Raw >> 8) & 0x7F) << 7 | (Raw & 0x7F);
}

// Undoes unsynchronisation, which puts a zero byte after 0xFF so that the tag does not look like
// an audio frame header: FF 00 E0 becomes FF E0.
QByteArray ID3Resync(const QByteArray &Bytes)
{
    QByteArray out;
    out.reserve(Bytes.size());
    for (qsizetype i = 0; i < Bytes.size(); ++i) {
        out.append(Bytes[i]);
        // Only the one zero after 0xFF is dropped, so FF 00 00 becomes FF 00. An 0xFF at the very
        // end stays as it is.
        if (std::uint8_t(Bytes[i]) == 0xFF && i + 1 < Bytes.size() && Bytes[i + 1] == 0)
            ++i;
    }
    return out;
}

// Returns false with the stream back at its starting position when no supported tag is there. On
// success the stream stands just after the 10-byte header and the version fields are set.
bool TID3::ReadHeader(TByteReader &Stream, std::uint32_t &TagSize, std::uint8_t &Flags)
{
    if (Stream.Remaining() < 10)
        return false;
    const std::int64_t start = Stream.Position();
    unsigned char h[10];
    Stream.ReadExact(h, 10);
    if (h[0] != 'I' || h[1] != 'D' || h[2] != '3' || h[3] == 0 || h[3] > 4) {
        Stream.Seek(start);
        return false;
    }
    // Major version 1 is read with the version 2.2 frame layout.
    MajorVersion = h[3] == 1 ? 2 : h[3];
    Revision = h[4];
    Flags = h[5];
    TagSize = ID3SyncSafe(std::uint32_t(h[6]) << 24 | std::uint32_t(h[7]) << 16 | std::uint32_t(h[8]) << 8 | h[9]);
    return true;
}

void TID3::ReadFromStream(TByteReader &Stream)
{
    BeginRead();
    std::uint32_t size = 0;
    std::uint8_t flags = 0;
    if (!ReadHeader(Stream, size, flags))
        return;
    (void)FrameNameTable();

    // The stream moves past the whole tag; only the first 64 MiB of a
    // larger one are parsed (frames beyond them end the walk).
    const std::int64_t available = std::min<std::int64_t>(size, Stream.Remaining());
    // The size in the header is only a claim: it is cut to what the stream still holds, then to
    // the parsing limit.
    const std::int64_t copied = std::min(available, TByteReader::MaxBlockSize);
    // Taken before the read, which moves the position.
    const std::int64_t tagEnd = Stream.Position() + available;
    QByteArray bytes = Stream.ReadBytes(copied);
    // Done before parsing, so the early returns below also leave the stream behind the tag.
    Stream.Seek(tagEnd);

    const bool unsync = (flags & 0x80) != 0;
    // Before 2.4 the whole tag, frame headers included, is unsynchronised;
    // from 2.4 on each frame is, and its size counts the stored bytes.
    if (unsync && MajorVersion < 4)
        bytes = ID3Resync(bytes);

    // From here on, sizes and positions refer to the copy, which may be shorter than the stored
    // tag after the resync.
    TByteReader tag = TByteReader::FromBytes(bytes);
    if ((flags & 0x40) && MajorVersion >= 3) {
        // The tag size counts the extended header; it is skipped inside the tag.
        if (tag.Remaining() < 4)
            return;
        const std::uint32_t raw = tag.ReadU32BE();
        // In 2.3 the size leaves out its own four bytes; in 2.4 it is sync-safe and includes them.
        // A value of 6 therefore skips 6 bytes in 2.3 but only 2 in 2.4.
        const std::int64_t skip = MajorVersion == 3 ? std::int64_t(raw) : std::int64_t(ID3SyncSafe(raw)) - 4;
        if (skip < 0 || skip > tag.Remaining())
            return;
        tag.Skip(skip);
    }
    // Every frame moves forward by at least its header, so the walk ends.
    while (!tag.AtEnd() && ReadFrame(tag, unsync && MajorVersion >= 4)) { }
}

// Handles one frame and leaves Tag at the next. False ends the walk; a frame that is merely passed
// over returns true, so that those after it are still read.
bool TID3::ReadFrame(TByteReader &Tag, bool UnsyncFrames)
{
    const bool v2 = MajorVersion <= 2;
    // Version 2.2 frames have a 3-byte identifier and a 3-byte size; later ones have 4 bytes for
    // each and two flag bytes.
    const int idLen = v2 ? 3 : 4;
    const int headerLen = v2 ? 6 : 10;
    if (Tag.Remaining() < headerLen)
        return false;
    const QByteArray id = Tag.ReadBytes(idLen);
    // Identifiers start with a letter, so a zero byte means the filler after the last frame has
    // begun.
    if (id[0] == 0)
        return false;  // padding

    std::uint32_t size;
    std::uint8_t format = 0;
    if (v2) {
        const std::uint32_t hi = Tag.ReadU8();
        size = hi << 16 | Tag.ReadU16BE();
    } else {
        size = Tag.ReadU32BE();
        // Version 2.3 stores a plain 32-bit size. Bytes 00 00 02 01 mean 513 there but 257 in 2.4.
        if (MajorVersion == 4)
            size = ID3SyncSafe(size);
        Tag.ReadU8();  // status flags: not used
        format = Tag.ReadU8();
    }
    // With a size past the end, the start of the next frame is unknown, so the walk stops here.
    if (size > Tag.Remaining())
        return false;
    // Fixed before the content is touched, so the closing Seek finds the next frame however much
    // was read.
    const std::int64_t frameEnd = Tag.Position() + size;

    bool skip = false;
    bool unsync = UnsyncFrames;
    std::int64_t prefix = 0;  // bytes before the content proper
    if (MajorVersion == 3) {
        // Compressed or encrypted content cannot be decoded as text; the grouping flag below adds
        // one byte before the content.
        if (format & 0xC0)
            skip = true;
        else if (format & 0x20)
            prefix = 1;
    } else if (MajorVersion == 4) {
        // Version 2.4 assigns the bits differently: 0x08 and 0x04 are compression and encryption.
        // A group byte and a 4-byte data length can both be present, giving a prefix of 5.
        if (format & 0x0C)
            skip = true;
        else {
            if (format & 0x40)
                prefix += 1;
            if (format & 0x01)
                prefix += 4;
            // A frame can be unsynchronised on its own, even when the tag header does not say so.
            if (format & 0x02)
                unsync = true;
        }
    }
    // Signed, because a damaged frame may be smaller than its prefix; a result of zero or less
    // stores nothing.
    const std::int64_t length = std::int64_t(size) - prefix;
    QString key = ID3FrameKeyName(id);
    // The year of version 2.3 has no entry of its own in the table; it is
    // the year the analysis shows, as TYE is for version 2.2.
    if (key.isEmpty() && id == "TYER")
        key = QStringLiteral("Year");
    if (!skip && length > 0 && !key.isEmpty()) {
        Tag.Skip(prefix);
        QByteArray content = Tag.ReadBytes(length);
        // Resynced only after the stored length has been read, as the frame size counts the
        // inserted zeros.
        if (unsync)
            content = ID3Resync(content);
        QString text = DecodeFrameText(id, content);
        // Genre frames may hold a number in brackets; other texts that start with a bracket must
        // stay as they are.
        if (id == "TCON" || id == "TCO")
            text = ID3ResolveGenre(text);
        AddValue(key, text);
        // Version 2.4 has only the recording time ("yyyy-MM-ddTHH:mm:ss",
        // shortened at will); its year is the year.
        if (id == "TDRC") {
            // "2004-05-01T10:00:00" gives "2004". A text with fewer than four characters, or with
            // anything but ASCII digits among the first four, adds no year.
            const QString year = text.trimmed().left(4);
            if (year.size() == 4
                && std::all_of(year.begin(), year.end(), [](QChar C) { return C >= u'0' && C <= u'9'; }))
                AddValue(QStringLiteral("Year"), year);
        }
    }
    Tag.Seek(frameEnd);
    return true;
}
