#include "engine/BatchMethod_OutputFolder.h"

#include "core/RenInfo.h"
#include "core/uConfig.h"
#include "engine/uTagParser.h"

#include <QStringList>
#include <vector>

namespace {

bool IsSeparator(QChar c)
{
    return c == u'/' || c == u'\\';
}

// The pattern's folder parts, split at separators outside tags (a tag's
// parameters may hold '/' or '\', as in a date format).
QStringList SplitPatternParts(const QString &Pattern)
{
    QStringList parts;
    QString current;
    bool inTag = false;
    for (const QChar c : Pattern) {
        if (inTag) {
            current += c;
            if (c == u'>')
                inTag = false;
        } else if (IsSeparator(c)) {
            parts.append(current);
            current.clear();
        } else {
            current += c;
            if (c == u'<')
                inTag = true;
        }
    }
    parts.append(current);
    return parts;
}

// A folder part that did not come from the user's own "." or "..": a name
// of dots only would navigate, so its dots become the replacement text.
QString Neutralised(const QString &Part)
{
    if (Part != u"." && Part != u"..")
        return Part;
    QString s;
    for (qsizetype i = 0; i < Part.size(); ++i)
        s += Config().RenameReplaceChar;
    return s;
}

} // namespace

void TBatchMethodOutputFolder::Apply(const TRenInfoList &Items, bool Test)
{
    Q_UNUSED(Test);
    TTagParser &parser = TagParser();
    const QString pattern = parser.Normalize(OutputFolder);
    const qint32 code = TTagParser::Validate(pattern);
    const bool absolute = !pattern.isEmpty() && IsSeparator(pattern.at(0));

    struct TPart
    {
        QString Literal;     // "." or ".." written by the user, else empty
        TTagPattern Tags;    // the part to expand
        bool HasTags = false;
        QString Text;        // the part when it holds no tags
    };
    std::vector<TPart> parts;
    if (code == scOk) {
        for (const QString &text : SplitPatternParts(pattern)) {
            TPart part;
            if (text == u"." || text == u"..") {
                part.Literal = text;
            } else if (text.contains(u'<')) {
                part.Tags = parser.Prepare(text);
                part.HasTags = part.Tags.HasTags();
                part.Text = text;
            } else {
                part.Text = text;
            }
            parts.push_back(std::move(part));
        }
    }

    for (qsizetype i = 0; i < Items.size(); ++i) {
        TRenInfo *item = Items.at(i);
        if (code != scOk) {
            SetFirstError(item, code);
            continue;
        }
        QStringList folders;
        if (!absolute)
            folders = item->Path().split(u'/', Qt::SkipEmptyParts);
        for (const TPart &part : parts) {
            if (part.Literal == u".")
                continue;
            if (part.Literal == u"..") {
                if (!folders.isEmpty())
                    folders.removeLast();
                continue;
            }
            const QString value = part.HasTags ? parser.Expand(part.Tags, qint32(i), *item) : part.Text;
            // A tag left as written (it failed) may still hold separators.
            QStringList pieces{value};
            if (part.HasTags)
                pieces = QString(value).replace(u'\\', u'/').split(u'/');
            for (const QString &piece : pieces) {
                const QString name = part.HasTags ? Neutralised(piece) : piece;
                if (!name.isEmpty() && name != u".")
                    folders.append(name);
            }
        }
        item->SetNewPath(u'/' + folders.join(u'/') + (folders.isEmpty() ? QString() : QStringLiteral("/")));
    }
}

const TMethodFields &TBatchMethodOutputFolder::Fields() const
{
    using M = TBatchMethodOutputFolder;
    static const TMethodFields fields {
        TextField("outputfolder", &M::OutputFolder),
    };
    return fields;
}
