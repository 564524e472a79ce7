/*
 * Splits, searches, replaces, orders and converts names held as UTF-16 text. Searches that ignore
 * the case of A to Z run on copies folded by LowerCaseAZ, and the edit is then made in the
 * original at the index found. PosCase and PosFrom count from 1 with 0 for "not found", which
 * ApplyWildcardPattern relies on, while ExtensionStart counts from 0 with -1 for "none" and serves
 * the two extension routines. The one shared state is the accent table, built at first use and
 * handed out as const.
 */
#include "core/StuffText.h"

#include "core/lang.h"

QChar LowerCaseAZ(QChar C)
{
    const char16_t u = C.unicode();
    return (u >= 'A' && u <= 'Z') ? QChar(char16_t(u + 32)) : C;
}

// Swaps one unit for one unit, so the result is as long as Text and an index in it is valid in
// Text too. The searches below depend on that; a fold that changed the length would make them cut
// at the wrong place.
QString LowerCaseAZ(const QString &Text)
{
    QString r = Text;
    for (QChar &c : r)
        c = LowerCaseAZ(c);
    return r;
}

qsizetype ExtensionStart(const QString &FileName)
{
    const qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return -1;
    // Without a '/' this is -1, so the test below also catches a dot at index 0. In
    // "/etc/.profile" the slash is at 4 and the dot at 5, so there is no extension; in "a.d/name"
    // the dot at 1 lies before the slash at 3.
    const qsizetype slash = FileName.lastIndexOf(QLatin1Char('/'));
    // a dot in a folder part, or the first character of the name, starts no extension
    if (dot < slash || dot == slash + 1)
        return -1;
    return dot;
}

QString ExtractExtNoDot(const QString &FileName)
{
    const qsizetype dot = ExtensionStart(FileName);
    // "name." gives an empty text just as "name" does; only ExtensionStart tells the two apart.
    return dot < 0 ? QString() : FileName.mid(dot + 1);
}

QString ReplaceExtension(const QString &FileName, const QString &Extension)
{
    const QString ext = Extension.startsWith(QLatin1Char('.')) ? Extension : QLatin1Char('.') + Extension;
    const qsizetype dot = ExtensionStart(FileName);
    return (dot < 0 ? FileName : FileName.left(dot)) + ext;
}

QString ReplaceTextOccurrences(const QString &Text, const QString &Find, const QString &Replacement,
                               bool CaseSensitive, int Occurrence)
{
    // Qt would insert the replacement between every character for an empty Find
    if (Find.isEmpty() || Occurrence < 0)
        return Text;
    if (Occurrence == 0) {
        QString r = Text;
        // Qt's folding goes beyond A to Z: "É" finds "é" here, but not in the numbered search
        // below.
        return r.replace(Find, Replacement, CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    }
    const QString hay = CaseSensitive ? Text : LowerCaseAZ(Text);
    const QString needle = CaseSensitive ? Find : LowerCaseAZ(Find);
    qsizetype from = 0;
    for (int k = 1;; ++k) {
        const qsizetype at = hay.indexOf(needle, from);
        if (at < 0)
            return Text;
        if (k == Occurrence) {
            QString r = Text;
            return r.replace(at, Find.size(), Replacement);
        }
        // Continues behind the whole match, so "aa" occurs twice in "aaaa", at 0 and 2, not three
        // times.
        from = at + needle.size();
    }
}

int CountOccurrences(const QString &Text, const QString &Find)
{
    if (Find.isEmpty())
        return 0;
    // Only Text is folded, so a Find holding a capital A to Z matches nothing.
    const QString hay = LowerCaseAZ(Text);
    int n = 0;
    for (qsizetype at = hay.indexOf(Find); at >= 0; at = hay.indexOf(Find, at + Find.size()))
        ++n;
    return n;
}

qsizetype PosCase(const QString &Find, const QString &Text, bool CaseSensitive, qsizetype Offset)
{
    if (Find.isEmpty())
        return 0;
    const qsizetype from = Offset < 1 ? 0 : Offset - 1;
    if (from >= Text.size())
        return 0;
    const qsizetype at = CaseSensitive ? Text.indexOf(Find, from) : LowerCaseAZ(Text).indexOf(LowerCaseAZ(Find), from);
    // The +1 makes the index 1-based and also turns Qt's -1 into 0.
    return at + 1;
}

qsizetype PosFrom(const QString &Text, QChar Character, qsizetype Offset)
{
    const qsizetype from = Offset < 1 ? 0 : Offset - 1;
    if (from >= Text.size())
        return 0;
    return Text.indexOf(Character, from) + 1;
}

// Example: Name "abc-123.txt", Pattern "c*." and Replacement "_". The head "c" is at 3, the tail
// "." is sought from 4 and found at 8, so "ab" + "_" + "txt" gives "ab_txt". Only the first '*' is
// special; a later one belongs to the tail and is matched literally.
QString ApplyWildcardPattern(const QString &Name, const QString &Pattern, const QString &Replacement,
                             bool CaseSensitive)
{
    const qsizetype star = Pattern.indexOf(QLatin1Char('*'));
    if (star < 0)
        return Name;
    const QString before = Pattern.left(star);
    const QString after = Pattern.mid(star + 1);
    // PosCase answers 0 for an empty text, which would read as "not found", so an empty head or
    // tail is handled apart: it stands for the start of Name, or for the position just behind its
    // end.
    const qsizetype start = before.isEmpty() ? 1 : PosCase(before, Name, CaseSensitive, 1);
    if (start == 0)
        return Name;
    const qsizetype end = after.isEmpty() ? Name.size() + 1 : PosCase(after, Name, CaseSensitive, start + before.size());
    if (end == 0)
        return Name;
    return Name.left(start - 1) + Replacement + Name.mid(end - 1 + after.size());
}

QString ReadWordFrom(const QString &Text, qsizetype Start, const QString &Separators, bool *EndsAtLastChar)
{
    const qsizetype from = Start < 1 ? 0 : Start - 1;
    qsizetype i = from;
    while (i < Text.size() && !Separators.contains(Text.at(i)))
        ++i;
    if (EndsAtLastChar)
        *EndsAtLastChar = i < Text.size() && i == Text.size() - 1;
    return from < Text.size() ? Text.mid(from, i - from) : QString();
}

QString FieldNotValidMessage(const QString &FieldLabel)
{
    QString label = FieldLabel.toLower();
    label.remove(QLatin1Char(':'));
    QString msg = FormatText(LangText("msg_error_fieldnotvalid"), {label});
    // The capital is set after the label is filled in, so it falls on the message's first
    // character wherever the catalogue text places the label.
    if (!msg.isEmpty())
        msg[0] = msg.at(0).toUpper();
    return msg;
}

bool IsAllDigits(const QString &Text)
{
    if (Text.isEmpty())
        return false;
    for (QChar c : Text)
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    return true;
}

namespace {

inline bool IsDigit(char16_t c)
{
    return c >= '0' && c <= '9';
}

// Folding down rather than up affects the order: '_' lies between 'Z' and 'a', so it sorts before
// the letters.
inline char16_t FoldAZ(char16_t c)
{
    return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c;
}

} // namespace

// Each text is read as a sequence of symbols: one per maximal run of digits
// (ordered by its value, any length, no overflow) and one per other UTF-16
// unit (ordered by its A-Z folded code). A digit run sorts between the
// units below '0' and those above '9', which makes the symbol order total;
// sequences compare lexicographically, and equal sequences fall back to a
// plain comparison, so the whole is a strict weak ordering.
int NaturalCompare(const QString &A, const QString &B)
{
    const char16_t *a = reinterpret_cast<const char16_t *>(A.constData());
    const char16_t *b = reinterpret_cast<const char16_t *>(B.constData());
    const qsizetype na = A.size(), nb = B.size();
    qsizetype i = 0, j = 0;
    while (i < na && j < nb) {
        const char16_t ca = a[i], cb = b[j];
        const bool da = IsDigit(ca), db = IsDigit(cb);
        if (da && db) {
            qsizetype ea = i, eb = j;
            while (ea < na && IsDigit(a[ea]))
                ++ea;
            while (eb < nb && IsDigit(b[eb]))
                ++eb;
            // Past the leading zeros, the run with more digits is the larger number, and runs of
            // equal length are decided by their first differing digit. "007" against "12" is one
            // digit against two, so it is smaller. No number is built, so nothing can overflow.
            qsizetype sa = i, sb = j;
            while (sa < ea && a[sa] == '0')
                ++sa;
            while (sb < eb && b[sb] == '0')
                ++sb;
            if (ea - sa != eb - sb)
                return ea - sa < eb - sb ? -1 : 1;
            for (; sa < ea; ++sa, ++sb)
                if (a[sa] != b[sb])
                    return a[sa] < b[sb] ? -1 : 1;
            // Runs of equal value may differ in length, so the two indexes move apart: after "01"
            // and "1" they stand at 2 and 1.
            i = ea;
            j = eb;
            continue;
        }
        const char16_t fa = FoldAZ(ca), fb = FoldAZ(cb);
        if (fa != fb)
            return fa < fb ? -1 : 1;
        ++i;
        ++j;
    }
    // When one text runs out first, it sorts first. When both end together, as "a01" and "a1" do,
    // the plain comparison decides, and 0 is left for identical texts.
    if ((i < na) != (j < nb))
        return i < na ? 1 : -1;
    const int plain = A.compare(B, Qt::CaseSensitive);
    return plain < 0 ? -1 : (plain > 0 ? 1 : 0);
}

namespace {

// Accented is read unit by unit up to its terminating zero, so each letter must be a single
// precomposed UTF-16 unit. A base letter with a combining mark, or a surrogate pair, would be
// entered as two separate keys.
struct TAccentRow
{
    char16_t Base;
    const char16_t *Accented;
};

// Accented capitals by base letter; each is entered again lower-cased.
const TAccentRow AccentRows[] = {
    {u'A', u"ÁÀÂÃÄÅĄĂǍȀȂȦȺẮẰẲẴẶẤẦẨẪẬẠ"},
    {u'C', u"ÇĆĈĊČ"},
    {u'D', u"ĎĐ"},
    {u'E', u"ÉÈÊËĘĚĖĒȄȆẾỀỂỄỆẸ"},
    {u'G', u"ĜĞĠĢ"},
    {u'H', u"ĤĦ"},
    {u'I', u"ÍÌÎÏĨĮİĬȈȊỊ"},
    {u'J', u"Ĵ"},
    {u'K', u"Ķ"},
    {u'L', u"ĹĻĽĿŁ"},
    {u'N', u"ŃŅŇÑƝ"},
    {u'O', u"ÓÒÔÕÖØǪŐȌȎȪȬȰỐỒỔỖỘỚỜỞỠỢỌ"},
    {u'R', u"ŔŘŖ"},
    {u'S', u"ŚŜŞŠ"},
    {u'T', u"ŤŢŦ"},
    {u'U', u"ÚÙÛÜŨŲŬŮŰȔȖỨỪỬỮỰỤ"},
    {u'W', u"ŴẀẂẄ"},
    {u'Y', u"ÝŶŸȲỲỴỶỸ"},
    {u'Z', u"ŹŻŽ"},
    {u'А', u"ӒӐ"},
    {u'Е', u"ЁЄӖ"},
    {u'И', u"ЇӢӤ"},
    {u'О', u"ӨӦ"},
    {u'У', u"ҮҰӮ"},
    {u'Э', u"Ӭ"},
    {u'Ю', u"Ҵ"},
    {u'Я', u"Ҍ"},
};

QHash<char32_t, char32_t> BuildAccentTable()
{
    QHash<char32_t, char32_t> t;
    for (const TAccentRow &row : AccentRows) {
        const QChar base(row.Base);
        for (const char16_t *p = row.Accented; *p; ++p) {
            const QChar acc(*p);
            // Inserting a key again replaces its value, so a letter listed in two rows would keep
            // the base of the later row.
            t.insert(acc.unicode(), base.unicode());
            // simple one-to-one lower case: İ becomes i, not i + combining dot
            const QChar lowAcc = acc.toLower();
            if (lowAcc != acc)
                t.insert(lowAcc.unicode(), base.toLower().unicode());
        }
    }
    return t;
}

} // namespace

const QHash<char32_t, char32_t> &AccentTable()
{
    // A local static is initialised once, even if several threads arrive together. InitAccentTable
    // merely moves that work to an earlier moment; AccentBase works without it.
    static const QHash<char32_t, char32_t> table = BuildAccentTable();
    return table;
}

void InitAccentTable()
{
    (void)AccentTable();
}

char32_t AccentBase(char32_t C)
{
    return AccentTable().value(C, C);
}

// With no '/', lastIndexOf gives -1 and the +1 makes it 0: this returns the whole text and
// ExtractFilePath an empty one. The two results joined always give Path again.
QString ExtractFileName(const QString &Path)
{
    return Path.mid(Path.lastIndexOf(u'/') + 1);
}

QString ExtractFilePath(const QString &Path)
{
    return Path.left(Path.lastIndexOf(u'/') + 1);
}

QString TrimBlanksAndControls(const QString &Text)
{
    // The category test adds U+007F to U+009F; a no-break space, U+00A0, is not a control
    // character and stays.
    const auto blank = [](QChar C) { return C.unicode() <= 0x20 || C.category() == QChar::Other_Control; };
    qsizetype from = 0, to = Text.size();
    while (from < to && blank(Text.at(from)))
        ++from;
    while (to > from && blank(Text.at(to - 1)))
        --to;
    return Text.mid(from, to - from);
}

QByteArray EncodeAscii(const QString &Text)
{
    QByteArray out;
    out.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        // A surrogate without its partner is not skipped over and gets a '?' of its own.
        if (c.isHighSurrogate() && i + 1 < Text.size() && Text.at(i + 1).isLowSurrogate())
            ++i;  // one '?' for the whole character
        out.append(c.unicode() < 128 ? char(c.unicode()) : '?');
    }
    return out;
}
