#pragma once

// A reader for gettext .mo catalogues (either byte order). Every offset and
// length is checked against the file before it is used; a file that does
// not hold a whole catalogue is refused with a message.

#include <QByteArray>
#include <QString>
#include <vector>

struct TMoEntry {
    QString Context;     // msgctxt, empty when none
    QString Id;          // msgid (the singular form)
    QString Translation; // msgstr (the first form)
};

class TMoFile {
public:
    // Catalogues are small; anything larger is refused.
    static constexpr qint64 MaxFileSize = 32 * 1024 * 1024;

    bool LoadFromFile(const QString &FileName, QString *Error = nullptr);
    bool LoadFromData(const QByteArray &Data, QString *Error = nullptr);

    // Entries with an empty translation are left out; so is the header.
    const std::vector<TMoEntry> &Entries() const { return FEntries; }

private:
    std::vector<TMoEntry> FEntries;
};
