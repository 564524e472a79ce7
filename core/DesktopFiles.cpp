/*
 * Writes and removes the files of the desktop integration while leaving alone what others put
 * there, and prepares arguments and runs tools for it. A file is known as ours by a marker in its
 * content, a folder by a list kept as JSON in the registry, which MakeFolder extends and
 * RemoveMadeFolders and ForgetMadeFolder shorten. Callers remove their files first and the folders
 * after, since only empty folders can go.
 */
#include "core/DesktopFiles.h"

#include "platform/AtomicFile.h"
#include "platform/Registry.h"
#include "platform/SafeRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <sys/stat.h>

namespace {

const QString FoldersKey = QStringLiteral("software\\Plovance\\Nimbrel\\desktop");
const QString FoldersName = QStringLiteral("madefolders");

QStringList MadeFolders()
{
    // Text that is not a JSON array gives an empty list, and then no folder counts as ours.
    const QByteArray Text = TRegistry::ReadString(FoldersKey, FoldersName).toUtf8();
    QStringList List;
    for (const auto &V : QJsonDocument::fromJson(Text).array())
        List << V.toString();
    return List;
}

void StoreMadeFolders(const QStringList &List)
{
    if (List.isEmpty()) {
        TRegistry::DeleteValue(FoldersKey, FoldersName);
        return;
    }
    TRegistry::WriteString(FoldersKey, FoldersName,
        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(List)).toJson(QJsonDocument::Compact)));
}

// mkpath that remembers every level it created.
bool MakeFolder(const QString &Folder)
{
    QStringList Missing;
    // Walks up to the first level that exists and prepends each missing one, so Missing runs from
    // the top down: with /home/u/.local present, /home/u/.local/share/nemo gives
    // /home/u/.local/share first and the full path second. mkdir needs that order, as it makes one
    // level at a time.
    for (QString F = QDir::cleanPath(Folder); !QFileInfo::exists(F); F = QFileInfo(F).path()) {
        Missing.prepend(F);
        if (F == QLatin1String("/"))
            break;
    }
    // What exists may still be a file, which cannot serve as a folder.
    if (Missing.isEmpty())
        return QFileInfo(Folder).isDir();
    QStringList Made = MadeFolders();
    bool Ok = true;
    for (const QString &F : Missing) {
        if (!QDir().mkdir(F)) {
            Ok = false;
            break;
        }
        if (!Made.contains(F))
            Made << F;
    }
    // Stored after a failure too, so that the levels made before it can be removed later.
    StoreMadeFolders(Made);
    return Ok;
}

}  // namespace

QString TDesktopFiles::Marker()
{
    return QStringLiteral("Written by Nimbrel");
}

bool TDesktopFiles::IsOurs(const QString &Path)
{
    QFile File;
    // A symbolic link is never ours, even when the file it leads to holds the marker.
    if (QFileInfo(Path).isSymLink() || !OpenRegularFile(File, Path))
        return false;
    return File.read(64 * 1024).contains(Marker().toUtf8());
}

bool TDesktopFiles::WriteOwnFile(const QString &Path, const QByteArray &Text, int Mode, QString *Error)
{
    const QFileInfo Info(Path);
    // exists() follows links and is false for a dangling one, hence the second test. Refusing
    // before MakeFolder means that no folders are left behind for a file that is not written.
    if ((Info.exists() || Info.isSymLink()) && !IsOurs(Path)) {
        if (Error)
            *Error = QStringLiteral("%1 exists and was not written by Nimbrel: left as it is").arg(Path);
        return false;
    }
    if (!MakeFolder(Info.path())) {
        if (Error)
            *Error = QStringLiteral("Could not create the folder %1").arg(Info.path());
        return false;
    }
    try {
        WriteFileAtomic(Path, QByteArrayView(Text), mode_t(Mode));
    } catch (const std::exception &E) {
        if (Error)
            *Error = QString::fromUtf8(E.what());
        return false;
    }
    return true;
}

bool TDesktopFiles::RemoveOwnFile(const QString &Path, QString *Error)
{
    const QFileInfo Info(Path);
    if (!Info.exists() && !Info.isSymLink())
        return true;
    if (!IsOurs(Path)) {
        if (Error)
            *Error = QStringLiteral("%1 was not written by Nimbrel: left as it is").arg(Path);
        return false;
    }
    if (!QFile::remove(Path)) {
        if (Error)
            *Error = QStringLiteral("Could not remove %1").arg(Path);
        return false;
    }
    return true;
}

void TDesktopFiles::RemoveMadeFolders(const QString &Root)
{
    QStringList Made = MadeFolders();
    QStringList Below;
    // The final slash keeps /x/shared from matching the root /x/share.
    const QString Base = QDir::cleanPath(Root) + QLatin1Char('/');
    for (const QString &F : Made)
        if (F.startsWith(Base) || F == QDir::cleanPath(Root))
            Below << F;
    // Deepest first, so a parent is empty once its children are gone.
    std::sort(Below.begin(), Below.end(), [](const QString &A, const QString &B) { return A.size() > B.size(); });
    for (const QString &F : Below) {
        // Already gone, or replaced by something that is not a folder: only the entry is dropped.
        if (!QFileInfo(F).isDir()) {
            Made.removeAll(F);
            continue;
        }
        // rmdir refuses a folder that still holds something; its entry then stays for a later
        // call.
        if (QDir().rmdir(F))
            Made.removeAll(F);
    }
    StoreMadeFolders(Made);
}

void TDesktopFiles::ForgetMadeFolder(const QString &Folder)
{
    QStringList Made = MadeFolders();
    if (Made.removeAll(QDir::cleanPath(Folder)) > 0)
        StoreMadeFolders(Made);
}

bool TDesktopFiles::WasMadeByUs(const QString &Folder)
{
    return MadeFolders().contains(QDir::cleanPath(Folder));
}

QString TDesktopFiles::ExecArgument(const QString &Argument)
{
    for (const QChar C : Argument)
        if (C.unicode() < 0x20 || C.unicode() == 0x7F)
            return QString();
    static const QString Reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument becomes a pair of quotes, so an empty answer always means that the text
    // was refused.
    bool Quote = Argument.isEmpty();
    for (const QChar C : Argument)
        if (Reserved.contains(C))
            Quote = true;
    // Worked: /a $b holds reserved characters and becomes "/a \$b"; the doubling below then makes
    // it "/a \\$b". The doubling has to come second, because it must also take in the backslashes
    // added here.
    QString Word;
    if (Quote) {
        Word += QLatin1Char('"');
        for (const QChar C : Argument) {
            if (C == QLatin1Char('"') || C == QLatin1Char('`') || C == QLatin1Char('$') || C == QLatin1Char('\\'))
                Word += QLatin1Char('\\');
            Word += C;
        }
        Word += QLatin1Char('"');
    } else {
        Word = Argument;
    }
    // The key's value is a string: its own escapes come on top.
    Word.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // A single % would be read as the start of a field code such as %F.
    Word.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return Word;
}

QString TDesktopFiles::ShellQuote(const QString &Text)
{
    QString Out = QStringLiteral("'");
    for (const QChar C : Text) {
        // Nothing can be escaped inside single quotes, so the word is closed, an escaped quote is
        // added and the word is opened again: it's becomes 'it'\''s'.
        if (C == QLatin1Char('\''))
            Out += QStringLiteral("'\\''");
        else
            Out += C;
    }
    return Out + QLatin1Char('\'');
}

bool TDesktopFiles::RunIfPresent(const QString &Program, const QStringList &Arguments)
{
    const QString Exe = QStandardPaths::findExecutable(Program);
    if (Exe.isEmpty())
        return false;
    QProcess P;
    P.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    P.setStandardOutputFile(QProcess::nullDevice());
    P.start(Exe, Arguments);
    // Also false when the program could not be started. The second wait gives a killed process
    // time to end before P is destroyed.
    if (!P.waitForFinished(10000)) {
        P.kill();
        P.waitForFinished(1000);
        return false;
    }
    return P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0;
}
