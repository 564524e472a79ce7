#pragma once

// A small INI reader and writer kept in memory. Section and key names compare
// without regard to letter case and keep the spelling first seen. Reads UTF-8
// (with or without byte-order mark) and UTF-16 with byte-order mark; saves in
// the encoding and line ending it read (new files: UTF-8, no mark, LF).
// Comment lines (";" or "#") and blank lines survive a save. Saving goes
// through the checked atomic writer, so a crash never leaves half a file.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

class TIniFile {
public:
    enum class TEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE };

    // Files larger than this are refused as not being an ini.
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

    TIniFile() = default;
    explicit TIniFile(const QString &FileName); // loads when the file exists

    // False when the file is missing, unreadable or too large; the contents
    // are then empty. Error gets the reason.
    bool LoadFromFile(const QString &FileName, QString *Error = nullptr);
    void LoadFromData(const QByteArray &Data);
    void LoadFromText(const QString &Text);

    bool SaveToFile(const QString &FileName, QString *Error = nullptr) const;
    // The file's bytes in the current encoding.
    QByteArray ToData() const;
    QString ToText() const;

    TEncoding Encoding() const { return FEncoding; }
    void SetEncoding(TEncoding E) { FEncoding = E; }
    // Line breaks of the saved file: CR LF or LF.
    bool CrLf() const { return FCrLf; }
    void SetCrLf(bool Value) { FCrLf = Value; }

    QString ReadString(const QString &Section, const QString &Key, const QString &Default = QString()) const;
    // Decimal, or hexadecimal with "0x" or "$"; anything else gives Default.
    int ReadInteger(const QString &Section, const QString &Key, int Default = 0) const;
    // An integer other than 0, or "true"/"yes"; 0, "false"/"no"; else Default.
    bool ReadBool(const QString &Section, const QString &Key, bool Default = false) const;

    void WriteString(const QString &Section, const QString &Key, const QString &Value);
    void WriteInteger(const QString &Section, const QString &Key, int Value);
    void WriteBool(const QString &Section, const QString &Key, bool Value);

    bool SectionExists(const QString &Section) const;
    bool ValueExists(const QString &Section, const QString &Key) const;
    QStringList Sections() const;
    QStringList Keys(const QString &Section) const;
    void DeleteKey(const QString &Section, const QString &Key);
    void EraseSection(const QString &Section);
    void Clear();

private:
    struct TLine {
        bool IsValue = false;
        QString Key;   // for values
        QString Value; // value, or the raw text of a comment/blank line
    };
    struct TSection {
        QString Name;  // empty for lines before the first section header
        std::vector<TLine> Lines;
    };

    const TSection *FindSection(const QString &Name) const;
    TSection *FindSection(const QString &Name);
    static const TLine *FindKey(const TSection &S, const QString &Key);

    TSection *AddSection(const QString &Name);
    void RebuildIndex();

    std::vector<TSection> FSections;
    // Folded section name -> position in FSections, so a file of many sections reads in linear time.
    QHash<QString, size_t> FIndex;
    TEncoding FEncoding = TEncoding::Utf8;
    bool FCrLf = false;
};
