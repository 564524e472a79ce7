/*
 * Registers the program as the desktop's opener for its method files, undoes that, and reports
 * whether it is in force. The state lives on disk: a MIME package, a desktop entry, a line in
 * mimeapps.list, and a registry mark telling whether mimeapps.list was created here. Adding stops
 * at the first failure, while removing goes through its steps and raises the collected reasons at
 * the end. Both refresh the desktop's caches once the files have changed.
 */
#include "core/FileAssociation.h"

#include "core/DesktopFiles.h"
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString DefaultSection = QStringLiteral("Default Applications");
const QString AddedSection = QStringLiteral("Added Associations");
const QString OwnKey = QStringLiteral("software\\Plovance\\Nimbrel\\desktop");
// Set to "1" when Add found no mimeapps.list; Remove deletes an emptied list only with this mark.
const QString MadeMimeApps = QStringLiteral("mademimeapps");

void Fail(const QString &Reason)
{
    throw ENimbrelException(Reason);
}

void RefreshCaches()
{
    const QString Data = XdgDataHome();
    // Each tool runs only when its input folder exists, so a refresh after a removal does not ask
    // for folders that are gone.
    if (QFileInfo(Data + QStringLiteral("/mime/packages")).isDir())
        TDesktopFiles::RunIfPresent(QStringLiteral("update-mime-database"), {Data + QStringLiteral("/mime")});
    if (QFileInfo(Data + QStringLiteral("/applications")).isDir())
        TDesktopFiles::RunIfPresent(
            QStringLiteral("update-desktop-database"), {Data + QStringLiteral("/applications")});
}

// What the cache tools made in a folder a registration created is derived
// from what is gone now, so it goes with the folder.
void DropDerivedCaches()
{
    const QString Data = XdgDataHome();
    const QString Mime = Data + QStringLiteral("/mime");
    // An empty packages folder means no other program has a type here, so the rest of the tree can
    // go with it.
    if (TDesktopFiles::WasMadeByUs(Mime) && QDir(Mime + QStringLiteral("/packages")).isEmpty()) {
        QDir(Mime).removeRecursively();
        TDesktopFiles::ForgetMadeFolder(Mime + QStringLiteral("/packages"));
        TDesktopFiles::ForgetMadeFolder(Mime);
    }
    const QString Apps = Data + QStringLiteral("/applications");
    if (TDesktopFiles::WasMadeByUs(Apps)) {
        // Hidden entries count too: one dotfile beside mimeinfo.cache is enough to keep the cache.
        const QStringList Left = QDir(Apps).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        if (Left == QStringList {QStringLiteral("mimeinfo.cache")})
            QFile::remove(Apps + QStringLiteral("/mimeinfo.cache"));
    }
    TDesktopFiles::RemoveMadeFolders(Data);
}

}  // namespace

// An empty path stands for the running executable, which Qt can tell only once the application
// object exists.
TFileAssociation::TFileAssociation(const QString &ProgramPath)
    : FProgram(ProgramPath.isEmpty() ? QCoreApplication::applicationFilePath() : ProgramPath)
{
}

QString TFileAssociation::MimePackagePath() const
{
    return XdgDataHome() + QStringLiteral("/mime/packages/nimbrel-qorv.xml");
}

QString TFileAssociation::DesktopEntryPath() const
{
    return XdgDataHome() + QStringLiteral("/applications/") + QLatin1String(DesktopFileName);
}

QString TFileAssociation::MimeAppsPath() const
{
    return XdgConfigHome() + QStringLiteral("/mimeapps.list");
}

QByteArray TFileAssociation::MimePackage()
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<!-- Written by Nimbrel -->\n"
                             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                             "  <mime-type type=\"application/x-nimbrel-methods\">\n"
                             "    <sub-class-of type=\"text/plain\"/>\n"
                             "    <comment>Nimbrel file</comment>\n"
                             "    <glob pattern=\"*.qorv\"/>\n"
                             "  </mime-type>\n"
                             "</mime-info>\n");
}

// The path enters the text only through ExecArgument; %F stays literal because arg replaces
// numbered markers only, and the desktop puts the chosen files there.
QByteArray TFileAssociation::DesktopEntry() const
{
    const QString Exec = TDesktopFiles::ExecArgument(FProgram);
    if (Exec.isEmpty())
        return QByteArray();
    QString Text = QStringLiteral("[Desktop Entry]\n"
                                  "# Written by Nimbrel\n"
                                  "Type=Application\n"
                                  "Name=Nimbrel\n"
                                  "Comment=Rename files and folders in batches\n"
                                  "Exec=%1 %F\n"
                                  "MimeType=application/x-nimbrel-methods;\n"
                                  "Terminal=false\n"
                                  "Categories=Utility;FileTools;\n")
                       .arg(Exec);
    return Text.toUtf8();
}

void TFileAssociation::Add()
{
    // Built before anything is written, so a path that cannot be quoted leaves the disk untouched.
    const QByteArray Entry = DesktopEntry();
    if (Entry.isEmpty())
        Fail(QStringLiteral("The program's path cannot be written into a desktop entry: %1").arg(FProgram));
    QString Error;
    if (!TDesktopFiles::WriteOwnFile(MimePackagePath(), MimePackage(), 0644, &Error))
        Fail(Error);
    if (!TDesktopFiles::WriteOwnFile(DesktopEntryPath(), Entry, 0644, &Error))
        Fail(Error);
    TIniFile Apps;
    // The mark has to be set before the save below, after which the file exists either way.
    // Without a file, Apps stays empty and the save creates a list with just this association. A
    // list that cannot be read ends the call here, before it could be overwritten.
    if (!QFileInfo::exists(MimeAppsPath()))
        TRegistry::WriteString(OwnKey, MadeMimeApps, QStringLiteral("1"));
    else if (!Apps.LoadFromFile(MimeAppsPath(), &Error))
        Fail(QStringLiteral("Could not read %1: %2").arg(MimeAppsPath(), Error));
    Apps.WriteString(DefaultSection, QLatin1String(MimeType), QLatin1String(DesktopFileName) + QLatin1Char(';'));
    QDir().mkpath(XdgConfigHome());
    if (!Apps.SaveToFile(MimeAppsPath(), &Error))
        Fail(QStringLiteral("Could not write %1: %2").arg(MimeAppsPath(), Error));
    RefreshCaches();
}

void TFileAssociation::Remove()
{
    // A failed step is noted and the next one still runs, so one stubborn file does not keep the
    // others registered.
    QStringList Errors;
    QString Error;
    if (!TDesktopFiles::RemoveOwnFile(MimePackagePath(), &Error))
        Errors << Error;
    if (!TDesktopFiles::RemoveOwnFile(DesktopEntryPath(), &Error))
        Errors << Error;
    if (QFileInfo::exists(MimeAppsPath())) {
        TIniFile Apps;
        if (!Apps.LoadFromFile(MimeAppsPath(), &Error)) {
            Errors << QStringLiteral("Could not read %1: %2").arg(MimeAppsPath(), Error);
        } else {
            bool Changed = false;
            for (const QString &Section : {DefaultSection, AddedSection}) {
                const QString Value = Apps.ReadString(Section, QLatin1String(MimeType));
                // The line goes only when this program is its sole entry: "nimbrel.desktop;"
                // splits into one name and matches, while "nimbrel.desktop;other.desktop;" gives
                // two and stays.
                if (!Value.isEmpty()
                    && Value.split(QLatin1Char(';'), Qt::SkipEmptyParts)
                        == QStringList {QLatin1String(DesktopFileName)}) {
                    Apps.DeleteKey(Section, QLatin1String(MimeType));
                    Changed = true;
                }
            }
            // Sections without keys count as empty, so a leftover heading does not keep the file.
            bool Empty = true;
            for (const QString &Section : Apps.Sections())
                if (!Apps.Keys(Section).isEmpty())
                    Empty = false;
            // A list the association created goes again when nothing else is in it.
            if (Empty && TRegistry::ReadString(OwnKey, MadeMimeApps) == QLatin1String("1")) {
                QFile::remove(MimeAppsPath());
                // Cleared with the file, so that a list somebody else creates later is not taken
                // for ours.
                TRegistry::DeleteValue(OwnKey, MadeMimeApps);
            } else if (Changed && !Apps.SaveToFile(MimeAppsPath(), &Error)) {
                Errors << QStringLiteral("Could not write %1: %2").arg(MimeAppsPath(), Error);
            }
        }
    }
    // The refresh precedes the cleanup, since the tools write their caches into the very folders
    // the cleanup tries to empty.
    RefreshCaches();
    DropDerivedCaches();
    if (!Errors.isEmpty())
        Fail(Errors.join(QLatin1Char('\n')));
}

bool TFileAssociation::IsAssociated() const
{
    if (!TDesktopFiles::IsOurs(MimePackagePath()) || !TDesktopFiles::IsOurs(DesktopEntryPath()))
        return false;
    // The bytes must equal what Add would write now, so an entry for another program path counts
    // as not associated.
    QFile Entry(DesktopEntryPath());
    if (!Entry.open(QIODevice::ReadOnly) || Entry.read(64 * 1024) != DesktopEntry())
        return false;
    TIniFile Apps;
    if (!Apps.LoadFromFile(MimeAppsPath()))
        return false;
    // Only the first name in the list counts as the default; a missing line yields an empty
    // string, which never matches.
    return Apps.ReadString(DefaultSection, QLatin1String(MimeType)).split(QLatin1Char(';'), Qt::SkipEmptyParts).value(0)
        == QLatin1String(DesktopFileName);
}
