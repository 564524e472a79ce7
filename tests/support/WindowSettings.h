#pragma once

// Window tests start from fresh settings in a folder of their own: the data
// folder under ConfigHome, a private runtime folder when one is given, and
// the defaults in English with no update check.

#include "core/StuffPaths.h"
#include "core/uConfig.h"
#include "ui/helpers/column.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

inline void UseFreshWindowSettings(const QString &ConfigHome, const QString &RuntimeDir = QString())
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(ConfigHome));
    if (!RuntimeDir.isEmpty()) {
        QDir().mkpath(RuntimeDir);
        QFile::setPermissions(RuntimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(RuntimeDir));
    }
    ClearDataFolderCache();
    Config().SetDefaults();
    Config().Language = QStringLiteral("en");
    Config().MainCheckForUpdates = false;
    LoadConfigColumns();
}
