#include "engine/BatchMethod_List.h"

#include "core/RenInfo.h"
#include "engine/uTagParser.h"

#include <algorithm>

QStringList ListMethodTextLines(const QString &Text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(Text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && Text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(Text.mid(start));
    return lines;
}

QString ListMethodLinesText(const QStringList &Lines, const QString &LineBreak)
{
    QString s;
    for (const QString &line : Lines) {
        s += line;
        s += LineBreak;
    }
    return s;
}

QString TBatchMethodList::GetTagText() const
{
    return ListMethodLinesText(NewNames, QStringLiteral("\n"));
}

void TBatchMethodList::Apply(const TRenInfoList &Items, bool Test)
{
    Q_UNUSED(Test);
    TTagParser &parser = TagParser();
    const qsizetype count = std::min(Items.size(), NewNames.size());
    // Normalising clears the values the "rand" tag handed out, so every line
    // is normalised before the first expansion: unique values stay unique
    // over the whole list.
    QStringList lines;
    lines.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        lines.append(parser.Normalize(NewNames.at(i)));

    for (qsizetype i = 0; i < count; ++i) {
        TRenInfo *item = Items.at(i);
        const QString &line = lines.at(i);
        // The line decides the item's code, whatever an earlier method set.
        item->SetErrorCode(TTagParser::Validate(line));
        if (item->ErrorCode() != scOk)
            continue;
        // Each line is expanded once: split it here rather than through the
        // parser's cache of recent patterns, which a long list would churn.
        const QString name = line.contains(u'<') ? parser.Expand(parser.Prepare(line), qint32(i), *item) : line;
        if (name.size() > MaxListNameLength) {
            item->SetErrorCode(scFilenameTooLong);
            continue;
        }
        SetApplyToText(item, ApplyTo, name);
    }
}

const TMethodFields &TBatchMethodList::Fields() const
{
    using M = TBatchMethodList;
    static const TMethodFields fields {
        ApplyToField(&M::ApplyTo),
        // One text, CR LF after every line (not an array): the stored form
        // other readers of these files expect.
        LinesField("newnames", &M::NewNames).AsText().LineBreaks(),
    };
    return fields;
}
