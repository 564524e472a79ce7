/*
 * Builds ExifTool command lines, runs them under a time limit and turns the printed text into
 * values per file or into the process-wide extension lists. A read goes from ReadFiles, which
 * picks the command line or an argument file, through RunAndParse, which picks the output source,
 * to ParseOutput, which hands blocks to files in group order. ReadFiles and WriteTags set Timeout
 * before their run, and RunAndParse relies on it being set. CanRead and IsWritable search the
 * sorted lists that ParseInfo fills, so they refuse every file while those are empty.
 */
#include "metadata/ExifToolUtil.h"

#include "metadata/FileLauncher.h"
#include "platform/AtomicFile.h"
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <limits>

namespace {

constexpr int ArgFileThreshold = 32000;  // characters of the arguments, each with CR LF
constexpr qint32 InfoTimeoutSeconds = 15;
constexpr qint64 WritableTagsLimit = qint64(4) * 1024 * 1024;

// Inserts at the lower bound and skips duplicates, which keeps the list in the order that the
// binary search of InSorted needs.
void AddSorted(QStringList &List, const QString &Ext)
{
    const auto It = std::lower_bound(List.begin(), List.end(), Ext);
    if (It == List.end() || *It != Ext)
        List.insert(It, Ext);
}

bool InSorted(const QStringList &List, const QString &Ext)
{
    return std::binary_search(List.begin(), List.end(), Ext);
}

QString AbsolutePath(const QString &FileName)
{
    return QDir::isAbsolutePath(FileName) ? FileName : QDir::current().absoluteFilePath(FileName);
}

bool HasLineBreak(const QString &S)
{
    return S.contains(QLatin1Char('\n')) || S.contains(QLatin1Char('\r'));
}

// ExifTool prints control characters in a value as '.' and drops trailing
// blanks; both sides of a name comparison go through the same change.
QString LooseName(QString S)
{
    // Control characters go first, so a line feed at the end becomes '.' and is not dropped as a
    // blank: "ab" with a line feed gives "ab.", while "ab" with a space gives "ab".
    for (QChar &C : S)
        if (C.unicode() < 0x20 || C.unicode() == 0x7F)
            C = QLatin1Char('.');
    qsizetype End = S.size();
    while (End > 0 && S.at(End - 1).isSpace())
        --End;
    S.truncate(End);
    // The root folder "/" becomes empty here, which equals the part before the slash in a path
    // such as "/a.jpg".
    while (S.endsWith(QLatin1Char('/')))
        S.chop(1);
    return S;
}

// Accepts LF and CR LF endings. Text that ends in a line break yields a last empty line, and empty
// text yields one empty line.
QStringList SplitLines(const QString &Text)
{
    QStringList Lines = Text.split(QLatin1Char('\n'));
    for (QString &L : Lines)
        if (L.endsWith(QLatin1Char('\r')))
            L.chop(1);
    return Lines;
}

// The output for one file, collected before it is known which file it belongs to. The flags tell a
// name that was not printed from one printed empty.
struct TOutputBlock
{
    QList<std::pair<QString, QString>> Pairs;
    QString Directory, FileName;
    bool HasDirectory = false, HasFileName = false;
};

}  // namespace

QStringList &ReadableExts()
{
    // Created on the first call and returned by reference, so callers change the one shared list.
    static QStringList List;
    return List;
}

QStringList &WritableExts()
{
    static QStringList List;
    return List;
}

QString &ExifToolVersion()
{
    static QString Version;
    return Version;
}

TExifToolUtil::TExifToolUtil()
    : ExifToolPath(FindExifTool())
{
}

QString TExifToolUtil::FindExifTool()
{
    const QString Own = ProgramFolder() + QStringLiteral("exiftool");
    const QFileInfo OwnInfo(Own);
    if (OwnInfo.isFile() && OwnInfo.isExecutable())
        return Own;
    // Only absolute PATH entries: an empty or relative entry would run
    // whatever "exiftool" lies in the current folder.
    const QStringList Dirs = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &Dir : Dirs) {
        if (!QDir::isAbsolutePath(Dir))
            continue;
        const QString Candidate = QDir(Dir).filePath(QStringLiteral("exiftool"));
        const QFileInfo Info(Candidate);
        if (Info.isFile() && Info.isExecutable())
            return Candidate;
    }
    // Nothing was found, but a path is still returned so that the "not found" message can name it.
    return Own;
}

bool TExifToolUtil::CanRead(const QString &FileName, const QString &LowerExt, qint64 Size)
{
    if (Size < 1 && Size != -1)
        return false;
    if (LowerExt.isEmpty() || !InSorted(ReadableExts(), LowerExt))
        return false;
    // Without a slash lastIndexOf gives -1, so the name starts at 0 and is the whole string.
    const QString Name = FileName.mid(FileName.lastIndexOf(QLatin1Char('/')) + 1);
    return !Name.startsWith(QLatin1Char('-')) && !Name.startsWith(QLatin1Char('.'));
}

bool TExifToolUtil::IsWritable(const QString &Ext)
{
    return InSorted(WritableExts(), Ext.toLower());
}

void TExifToolUtil::RequireProgram() const
{
    if (!QFileInfo(ExifToolPath).isFile())
        throw EExifToolError(QStringLiteral("ExifTool not found (%1)").arg(ExifToolPath));
}

void TExifToolUtil::ReadFiles(QList<TExifToolFile> &Files)
{
    RequireProgram();

    // These point into the caller's list, which must not grow or shrink until the output is
    // parsed.
    QList<TExifToolFile *> Group;
    QStringList Paths;
    for (TExifToolFile &F : Files) {
        F.Path = AbsolutePath(F.Path);
        Group.append(&F);
        Paths.append(F.Path);
    }

    // Summed in 64 bits and capped below, so a very long list cannot overflow the limit. Three
    // files with the default settings give 7000 + 3 * 750 = 9250 ms.
    const qint64 Limit = qint64(ReadTimeoutBase) + qint64(ReadTimeoutPerFile) * Paths.size();
    Timeout = qint32(std::min<qint64>(Limit, std::numeric_limits<qint32>::max()));
    if (Paths.isEmpty())
        return;

    // ParseOutput depends on "-args", which prints each tag as a "-Tag=Value" line;
    // "--UserComment" leaves that tag out.
    const QStringList Options {QStringLiteral("-args"), QStringLiteral("-fast"), QStringLiteral("--UserComment"),
        QStringLiteral("-api"), QStringLiteral("LargeFileSupport")};
    QStringList Args = Options;
    Args.append(QStringLiteral("--"));
    Args.append(Paths);
    qint64 Length = 0;
    for (const QString &A : Args)
        Length += A.size() + 2;

    // Short lists need no temporary folder; the empty output name makes RunAndParse read standard
    // output.
    if (Length <= ArgFileThreshold) {
        RunAndParse(Args, Group, QString());
        return;
    }

    // Removed with everything in it when the read ends, also on errors.
    QTemporaryDir Dir(QDir::tempPath() + QStringLiteral("/nimbrel-exiftool-XXXXXX"));
    if (!Dir.isValid())
        throw EFileLauncherException(ExifToolPath);
    QFile::setPermissions(Dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // An argument file holds one argument per line, so a name with a line
    // break follows on the command line; the group is ordered the way
    // ExifTool will meet the names.
    QList<TExifToolFile *> Ordered, Late;
    QStringList InFile, OnCommandLine;
    for (TExifToolFile *F : Group) {
        if (HasLineBreak(F->Path)) {
            Late.append(F);
            OnCommandLine.append(F->Path);
        } else {
            Ordered.append(F);
            InFile.append(F->Path);
        }
    }
    // RunArgs below puts the argument file before the command-line names, so the late ones come
    // last here too. ParseOutput only searches forward and would miss files in another order.
    Ordered.append(Late);

    // ExifTool reads '%' in the output pattern as a format code.
    const bool UseOutputFile = !Dir.path().contains(QLatin1Char('%'));
    const QString OutputFile = Dir.filePath(QStringLiteral("qorvexiftoolout.tmp"));
    QStringList FileArgs {QStringLiteral("-args"), QStringLiteral("-fast")};
    // "%0f" takes no characters of the input's name, so every input maps to the same file, the one
    // OutputFile names. "+!" lets the run append each file's output to it.
    if (UseOutputFile)
        FileArgs << QStringLiteral("-w+!") << Dir.filePath(QStringLiteral("%0fqorvexiftoolout.tmp"));
    FileArgs << QStringLiteral("--UserComment") << QStringLiteral("-api") << QStringLiteral("LargeFileSupport")
             << QStringLiteral("--");
    FileArgs.append(InFile);

    const QString ArgFile = Dir.filePath(QStringLiteral("qorvexiftool.tmp"));
    QByteArray ArgText;
    for (const QString &A : FileArgs) {
        ArgText += A.toUtf8();
        ArgText += '\n';
    }
    // A failed write is reported as a failed run, so callers have one exception type to handle for
    // both.
    try {
        WriteFileAtomic(ArgFile, ArgText, 0600);
    } catch (const EAtomicFileError &) {
        throw EFileLauncherException(ExifToolPath);
    }

    QStringList RunArgs {QStringLiteral("-@"), ArgFile};
    RunArgs.append(OnCommandLine);
    RunAndParse(RunArgs, Ordered, UseOutputFile ? OutputFile : QString());
}

void TExifToolUtil::RunAndParse(const QStringList &Args, const QList<TExifToolFile *> &Group, const QString &OutputFile)
{
    const TProcessResult R = RunProcessWithTimeout(ExifToolPath, Args, Timeout);
    // Status 1 means that some file could not be read: the others' output stands.
    if (!R.Ended() || R.ExitStatus < 0 || R.ExitStatus > 1)
        throw EFileLauncherException(ExifToolPath);

    // The output file may be missing even when one was asked for; standard output is then parsed
    // instead.
    QByteArray Bytes;
    if (!OutputFile.isEmpty() && QFileInfo::exists(OutputFile)) {
        QFile In(OutputFile);
        // The size is checked before readAll, so an oversized output file is refused without being
        // loaded.
        if (!In.open(QIODevice::ReadOnly) || In.size() > DefaultProcessOutputLimit)
            throw EFileLauncherException(ExifToolPath);
        Bytes = In.readAll();
    } else {
        Bytes = R.StdOut;
    }
    // Without output no file is touched: Found and Values keep what they held before the run.
    if (!Bytes.isEmpty())
        ParseOutput(SplitLines(TFileLauncher::DecodeOutput(Bytes)), Group);
}

// Works in two passes: the lines are first gathered into blocks, then each block is given to a
// file. A block's directory and file name are known only once its lines have been read.
void TExifToolUtil::ParseOutput(const QStringList &Lines, const QList<TExifToolFile *> &Group)
{
    static const QString VersionLine = QStringLiteral("-ExifToolVersion=");
    static const QString BinaryHint = QStringLiteral("use -b option to extract");

    QList<TOutputBlock> Blocks;
    for (const QString &Line : Lines) {
        // The version line only opens a block and is not stored as a value. Lines before the first
        // one belong to no file and are dropped.
        if (Line.startsWith(VersionLine)) {
            Blocks.append(TOutputBlock());
            continue;
        }
        if (Blocks.isEmpty() || !Line.startsWith(QLatin1Char('-')))
            continue;
        // Only the first '=' splits, so "-Title=a=b" gives Title and "a=b". A position below 2
        // means no '=' at all (-1) or an empty tag name (1).
        const qsizetype Eq = Line.indexOf(QLatin1Char('='), 1);
        if (Eq < 2 || Line.contains(BinaryHint))
            continue;
        TOutputBlock &B = Blocks.last();
        const QString Tag = Line.mid(1, Eq - 1);
        const QString Value = Line.mid(Eq + 1);
        // The first Directory and FileName identify the block; later ones with the same tag are
        // kept only as values.
        if (!B.HasDirectory && Tag == QLatin1String("Directory")) {
            B.Directory = Value;
            B.HasDirectory = true;
        } else if (!B.HasFileName && Tag == QLatin1String("FileName")) {
            B.FileName = Value;
            B.HasFileName = true;
        }
        B.Pairs.append({Tag, Value});
    }

    auto Matches = [](const TOutputBlock &B, const TExifToolFile *F) {
        const QString Full = AbsolutePath(F->Path);
        const qsizetype Slash = Full.lastIndexOf(QLatin1Char('/'));
        return LooseName(Full.mid(Slash + 1)) == LooseName(B.FileName)
            && LooseName(Full.left(Slash)) == LooseName(B.Directory);
    };

    // Files before Next are settled and are not looked at again. For files A, B, C where B printed
    // nothing, the first block takes A and Next becomes 1; the second names C, is found at 2 and
    // sets Next to 3. B keeps Found as it was.
    qsizetype Next = 0;
    for (TOutputBlock &B : Blocks) {
        // Blocks beyond the last file have no owner and are dropped.
        if (Next >= Group.size())
            break;
        // Stays the next file in order when the block lacks a name or matches none of the
        // remaining files.
        qsizetype Target = Next;
        if (B.HasDirectory && B.HasFileName) {
            for (qsizetype j = Next; j < Group.size(); ++j)
                if (Matches(B, Group.at(j))) {
                    Target = j;
                    break;
                }
        }
        TExifToolFile *F = Group.at(Target);
        Next = Target + 1;
        F->Found = true;
        F->Values = std::move(B.Pairs);
    }
}

void TExifToolUtil::GetInfo()
{
    if (!QFileInfo(ExifToolPath).isFile())
        return;
    // An exception from the run skips ParseInfo, so the version and the lists keep their earlier
    // contents.
    try {
        const QString Out = TFileLauncher::RunAndWait(ExifToolPath,
            {QStringLiteral("-ver"), QStringLiteral("-listf"), QStringLiteral("-listwf")}, InfoTimeoutSeconds, true);
        ParseInfo(SplitLines(Out));
    } catch (...) {
    }
}

void TExifToolUtil::ParseInfo(const QStringList &Lines)
{
    // Three requests were made, so an answer of one or two lines cannot hold the lists.
    if (Lines.size() <= 2)
        return;
    const QString &First = Lines.first();
    // Accepts five characters with a dot in the third place, such as "12.34"; for other text the
    // version stays as it was.
    if (First.size() == 5 && First.at(2) == QLatin1Char('.'))
        ExifToolVersion() = First;

    // The list now being filled. A heading selects it, lines indented by two blanks feed it, and
    // any other line, an empty one included, ends it.
    QStringList *Target = nullptr;
    for (const QString &Line : Lines) {
        if (Line == QLatin1String("Supported file extensions:")) {
            Target = &ReadableExts();
            continue;
        }
        if (Line == QLatin1String("Writable file extensions:")) {
            Target = &WritableExts();
            continue;
        }
        if (!Target)
            continue;
        if (!Line.startsWith(QLatin1String("  "))) {
            Target = nullptr;
            continue;
        }
        // "  JPG TIFF" adds ".jpg" and ".tiff", the form that CanRead and IsWritable look up. A
        // repeated call adds to the lists without clearing them, and AddSorted drops what is
        // already there.
        const QStringList Words = Line.trimmed().toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &W : Words)
            AddSorted(*Target, QLatin1Char('.') + W);
    }
}

QStringList TExifToolUtil::LoadWritableTags(const QString &Path)
{
    QFile In(Path);
    if (!In.open(QIODevice::ReadOnly))
        throw ENimbrelException(QStringLiteral("Cannot open file \"%1\". %2").arg(Path, In.errorString()));
    // Checked before readAll, so a file above the limit is never loaded.
    if (In.size() > WritableTagsLimit)
        throw ENimbrelException(QStringLiteral("Cannot open file \"%1\". File too large").arg(Path));
    QStringList Tags;
    // Trimming serves only the test for blank lines; a kept line retains its own leading and
    // trailing blanks.
    for (const QString &Line : SplitLines(QString::fromUtf8(In.readAll())))
        if (!Line.trimmed().isEmpty())
            Tags.append(Line);
    return Tags;
}

void TExifToolUtil::WriteTags(const QString &FileName, const QString &FieldName, const QString &Value)
{
    if (!QFileInfo(ExifToolPath).isFile())
        throw EExifToolError(QStringLiteral("ExifTool not found (%1)").arg(ExifToolPath));
    const bool BadField = FieldName.isEmpty() || std::any_of(FieldName.begin(), FieldName.end(), [](QChar C) {
        return C.isSpace() || C.unicode() < 0x20 || C == QLatin1Char('=') || C == QLatin1Char('<')
            || C == QLatin1Char('>');
    });
    if (BadField)
        throw EExifToolError(QStringLiteral("Invalid tag name (%1)").arg(FieldName));
    if (HasLineBreak(Value))
        throw EExifToolError(QStringLiteral("A value holding a line break cannot be written (%1)").arg(FieldName));
    // Requests refused above throw without touching this text; from here on it describes the
    // present run.
    WriteFailure.clear();

    const QString Path = AbsolutePath(FileName);
    // Rewriting a large file takes longer than a plain limit allows.
    const qint64 Size = qMax<qint64>(QFileInfo(Path).size(), 0);
    // The division comes first, so only full 10 MiB steps count: 9 MiB adds nothing, and 250 MiB
    // gives 5000 + 25 * 1000 = 30000 ms with the default base.
    const qint64 Limit = qint64(WriteTimeoutBase) + Size / (qint64(10) * 1024 * 1024) * 1000;
    Timeout = qint32(std::min<qint64>(Limit, std::numeric_limits<qint32>::max()));

    // ExifTool writes "<file>_exiftool_tmp" and renames it over the file.
    // One left by a run stopped here is ours; one that was there before is not.
    const QString Temp = Path + QStringLiteral("_exiftool_tmp");
    // exists() follows links and reports a dangling one as absent, hence the separate link test.
    // It must be taken before the run, which may create the file itself.
    const bool TempExisted = QFileInfo::exists(Temp) || QFileInfo(Temp).isSymLink();

    const TProcessResult R = RunProcessWithTimeout(ExifToolPath,
        {QStringLiteral("-overwrite_original"), QLatin1Char('-') + FieldName + QLatin1Char('=') + Value,
            QStringLiteral("--"), Path},
        Timeout);
    if (!R.Success()) {
        // Removed only when this run started and was cut short, the name was free before, and it
        // is now a regular file and not a link. A run that ended by itself with an error status
        // leaves the file alone.
        if (R.Started && !R.Ended() && !TempExisted && QFileInfo(Temp).isFile() && !QFileInfo(Temp).isSymLink())
            QFile::remove(Temp);
        // The cases go from not started to stopped early, and the first that fits gives the text.
        // The limit is rounded up to whole seconds, so 5001 ms reads as 6 s.
        if (!R.Started)
            WriteFailure = QStringLiteral("ExifTool could not be started");
        else if (R.TimedOut)
            WriteFailure = QStringLiteral("ExifTool passed its time limit of %1 s").arg((Timeout + 999) / 1000);
        else if (R.ExitStatus > 0)
            WriteFailure = QStringLiteral("ExifTool could not write the file (status %1)").arg(R.ExitStatus);
        else
            WriteFailure = QStringLiteral("ExifTool stopped before the end");
        // Thrown after the text is set, so whoever catches it can read WriteFailure.
        throw EFileLauncherException(ExifToolPath);
    }
}
