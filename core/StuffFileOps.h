#pragma once

// Batch modes and the one file operation a batch performs per item, with
// its reverse. Every operation goes through platform/NoReplace, so nothing
// a rename, move, copy or undo meets at the target is ever replaced.

#include "core/StatusCodes.h"
#include "platform/Exceptions.h"
#include "platform/NoReplace.h"

#include <QString>
#include <QtGlobal>

class TBatchList;

// One byte; values other than the three are invalid and rejected where read.
enum TBatchMode : quint8
{
    bmRename = 0,   // the item stays in its folder
    bmMove = 1,     // into the output folder
    bmCopy = 2      // into the output folder
};

// "Unknown batch mode (%d)" and "Batch mode not recognized (%s)".
class EBatchModeError : public ENimbrelException
{
public:
    explicit EBatchModeError(const QString &Message) : ENimbrelException(Message) {}
};

QString BatchModeToKey(TBatchMode Mode);       // "Rename", "Move", "Copy"
QString BatchModeToCaption(TBatchMode Mode);   // current catalogue text
TBatchMode KeyToBatchMode(const QString &Key); // any letter case

// What a file operation did, for callers that want more than true/false.
struct TFileOpResult
{
    int Error = 0;        // errno-style, 0 = done
    int StatusCode = 100; // item status: 100 done, 105 target exists, 123 folder to another drive, 101 other
    QString Message;      // "" when done, else "Error"
    QString SystemText;   // the system's reason, for details
    QString Note;         // done, but with something to say (extended attributes left behind)
    bool Ok() const { return Error == 0; }
};

// Maps an errno-style result of platform/NoReplace to the item status code
// and message above. IsFolder tells the EXDEV case of a folder apart.
TFileOpResult FileOpResultFromError(int Error, bool IsFolder);

// Renames/moves (modes 0 and 1) or copies (mode 2) Source to Target; a move
// or copy first creates Target's folder (a rename never creates one). Never
// replaces an existing target. A path holding U+FFFD (what a lossy decoding
// of a name that is not UTF-8 leaves) is refused with EILSEQ. Raises
// EBatchModeError for other modes.
bool PerformFileOperation(TBatchMode Mode, const QString &SourcePath, const QString &TargetPath,
                          TFileOpResult *Result = nullptr);
// The same; a rename or move within one folder goes through Folder, which
// is kept open for the next one (the caller closes it when an operation may
// have moved that folder).
bool PerformFileOperation(
    TBatchMode Mode, const QString &SourcePath, const QString &TargetPath, TFileOpResult *Result, TOpenFolder *Folder);

// Undoes one operation: CurrentPath is what the batch produced, PreviousPath
// what it was before. Modes 0 and 1 rename back (never replacing); mode 2
// removes the copy, and only while the original still exists and the copy
// still matches it byte for byte.
bool RevertFileOperation(TBatchMode Mode, const QString &CurrentPath, const QString &PreviousPath,
                         TFileOpResult *Result = nullptr);


QString TrimTrailingDotsAndControls(const QString &Name);

// Path when nothing is there, else folder + base + "2" + ext, "3", ...
// Any entry (file, folder, dangling symlink) makes a name taken.
QString MakeUniqueFileName(const QString &Path);

// True when Name fits the target folder's limit (NAME_MAX in UTF-8 bytes).
bool FileNameFitsFolder(const QString &Folder, const QString &Name);

// The item list of the batch being run, set by the batch runner for the
// length of a run (nullptr outside a run).
void SetRunningBatchList(TBatchList *List);
TBatchList *RunningBatchList();

// Checked items among the first N items of the running batch's list
// (0 outside a run; N is clamped to the list).
int CountFlaggedItems(int N);
