#pragma once

// The bridge to the outside ExifTool program: reads the metadata of files
// our own readers do not read (one process for many files), learns at start
// which extensions it reads and writes, and writes one field into a file.
//
// The program is "exiftool" in the program folder, else the first one on an
// absolute PATH entry. It always runs through QProcess with an argument
// list; file names are absolute and follow "--", so none reads as an option.
// A large read passes its names in an argument file (and takes the output
// from one output file), both in a private temporary folder removed after
// the read; a name holding a line break never goes into that file but onto
// the command line after it.
//
// Time limits are counted in milliseconds: 7000 + 750 per file for a read,
// 5000 plus one second per 10 MiB of the file for a write, 15 s for the
// version and format lists. A read accepts exit status 1 (ExifTool's answer
// when one of several files fails) and keeps what was printed.
//
// ExifTool prints one block per file it could open, starting with its
// version line. Each block is matched to its item by the block's directory
// and file name, so a file that vanished (and printed no block) does not
// shift the values of the later files onto the wrong items; a block that
// names no listed file falls to the next item in order.

#include "platform/Exceptions.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <utility>

// One file of a read: its path in, what ExifTool printed for it out.
struct TExifToolFile
{
    QString Path;  // made absolute by the read
    bool Found = false;  // ExifTool printed a block for it
    QList<std::pair<QString, QString>> Values;  // "-Tag=Value" lines in order
};

// "ExifTool not found (%s)" with the program path, and bad write requests.
class EExifToolError : public ENimbrelException
{
public:
    using ENimbrelException::ENimbrelException;
};

// Process-wide: sorted lower-cased extensions with their dot, filled by
// TExifToolUtil::GetInfo; empty until then.
QStringList &ReadableExts();
QStringList &WritableExts();
// The version GetInfo found, empty until then.
QString &ExifToolVersion();

class TExifToolUtil
{
public:
    qint32 Timeout = 0;  // the time limit of the next run, in ms
    QString ExifToolPath;  // set by the constructor

    // Limits in ms: a read's base and per file, a write's base (to which
    // one second per 10 MiB of the file is added).
    qint32 ReadTimeoutBase = 7000;
    qint32 ReadTimeoutPerFile = 750;
    qint32 WriteTimeoutBase = 5000;

    TExifToolUtil();

    // Where ExifTool is looked for: the program folder's "exiftool" when it
    // is an executable file, else the first on an absolute PATH entry, else
    // the program folder's path (which then does not exist).
    static QString FindExifTool();

    // One run over every file of the list; each file found in the output
    // gets its values. Raises EExifToolError when ExifTool is missing. A run
    // that cannot start, times out, crashes, prints too much or ends with a
    // status above 1 raises EFileLauncherException.
    void ReadFiles(QList<TExifToolFile> &Files);
    // Raises EExifToolError "ExifTool not found (%s)" when the program is missing.
    void RequireProgram() const;

    // A size of at least 1 or not read yet (-1), an extension (lower case,
    // with its dot) in ReadableExts, and a name not beginning with "-" or ".".
    static bool CanRead(const QString &FileName, const QString &LowerExt, qint64 Size);

    // Runs "-ver", "-listf", "-listwf" and fills the version and the two
    // lists; never raises (a missing ExifTool leaves them empty).
    void GetInfo();
    // The parse step of GetInfo on ExifTool's lines.
    static void ParseInfo(const QStringList &Lines);

    static bool IsWritable(const QString &Ext);

    // The lines of "writeable.txt" (its path given), one field name per
    // line, empty lines left out. A missing or unreadable file raises
    // ENimbrelException.
    static QStringList LoadWritableTags(const QString &Path);

    // Writes one field into one file with "-overwrite_original". The value
    // and the path reach ExifTool unchanged (no quoting: no shell reads
    // them). A field name that is empty or holds white space, '=', '<' or
    // '>' raises EExifToolError (it would turn the write into another
    // operation), and so does a value holding CR or LF (no argument line
    // may carry one). A failed run raises EFileLauncherException after
    // setting WriteFailure; ExifTool's leftover temporary file of a run
    // stopped at the limit is removed.
    void WriteTags(const QString &FileName, const QString &FieldName, const QString &Value);
    // Why the last write failed, in words for its row; empty after a success.
    QString WriteFailure;

    // Runs ExifTool with the arguments and parses its output into the run
    // group. OutputFile, when not empty and present after the run, is read
    // in place of standard output.
    void RunAndParse(const QStringList &Args, const QList<TExifToolFile *> &Group, const QString &OutputFile);
    // Spreads "-Tag=Value" lines over the files of the group, one block per
    // file.
    static void ParseOutput(const QStringList &Lines, const QList<TExifToolFile *> &Group);
};
