/*
 * Keeps named text values in one INI file below the user's configuration folder. No values are
 * held between calls: a read loads the file, while a change loads it, edits that copy and writes
 * the whole file back through Store. The XDG helpers decide where the file lies.
 */
#include "platform/Registry.h"

#include "platform/AtomicFile.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString XdgHome(const char *Variable, const char *Default)
{
    const QString Value = qEnvironmentVariable(Variable);
    // A relative value is invalid and must be ignored.
    if (!Value.isEmpty() && QDir::isAbsolutePath(Value))
        return QDir::cleanPath(Value);
    return QDir::cleanPath(QDir::homePath() + QLatin1Char('/') + QLatin1String(Default));
}

TIniFile Load()
{
    TIniFile Ini;
    Ini.LoadFromFile(TRegistry::FileName());
    return Ini;
}

void Store(const TIniFile &Ini)
{
    const QString Name = TRegistry::FileName();
    // On first use the folder for the file is not there yet, and the write needs it.
    QDir().mkpath(QFileInfo(Name).path());
    const QByteArray Data = Ini.ToData();
    WriteFileAtomic(Name, QByteArrayView(Data), 0600);
}

}  // namespace

QString XdgConfigHome()
{
    return XdgHome("XDG_CONFIG_HOME", ".config");
}
QString XdgDataHome()
{
    return XdgHome("XDG_DATA_HOME", ".local/share");
}

QString TRegistry::FileName()
{
    return XdgConfigHome() + QStringLiteral("/Plovance/registry.ini");
}

QString TRegistry::ReadString(const QString &Key, const QString &Name, const QString &Default)
{
    return Load().ReadString(Key, Name, Default);
}

void TRegistry::WriteString(const QString &Key, const QString &Name, const QString &Value)
{
    TIniFile Ini = Load();
    Ini.WriteString(Key, Name, Value);
    Store(Ini);
}

void TRegistry::DeleteValue(const QString &Key, const QString &Name)
{
    TIniFile Ini = Load();
    // Leaving early means that deleting an absent value neither creates nor rewrites the file.
    if (!Ini.ValueExists(Key, Name))
        return;
    Ini.DeleteKey(Key, Name);
    Store(Ini);
}
