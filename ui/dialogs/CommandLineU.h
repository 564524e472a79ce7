#pragma once

// Composes the command line of the console renamer "qorvc" (a program of its
// own, expected beside this one) from the choices of the form, shows it, and
// copies it or saves it as a shell script. It starts nothing.
//
// Every value is a single POSIX shell word: a value made only of characters
// no shell reads specially stays bare, any other is single-quoted (an
// embedded quote as '\''), so no quote, "$", "`", ";" or "&" in a value can
// change the command.

#include <QDialog>
#include <QList>
#include <QString>
#include <utility>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// What the form's controls hold; the composition reads only this.
struct TCommandLineChoices
{
    enum TSource
    {
        csNone = 0,
        csPath = 1,
        csList = 2,
        csFile = 3
    };
    QString MethodListFile;
    int ItemType = 0;  // 0 files, 1 folders
    int Source = csNone;
    QString Path;
    bool AlsoAddSubs = false;
    QString ItemMask, RegexItemMask;
    QString Items;  // one path per line
    QString FileContainingItems;
    QString ItemOrder;
    bool Reverse = false;
    int BatchMode = 0;  // 0 rename, 1 move, 2 copy
    QString DestinationFolder;
    QString LogFile;
};

class TfrmCommandLine : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCommandLine(QWidget *Parent = nullptr);

    // A value as one shell word: bare when it holds only safe characters.
    static QString QuoteArgument(const QString &Value);
    // Switches and their quoted values in the fixed order; empty values stay.
    static QList<std::pair<QString, QString>> BuildPairs(const TCommandLineChoices &Choices);
    static QString ComposeCommand(const TCommandLineChoices &Choices, const QString &ProgramPath);
    // The console renamer beside this program.
    static QString ConsoleProgramPath();
    // "#!/bin/sh", the command, a line end.
    static QString ScriptText(const QString &Command);
    // Written atomically with mode 0755. Raises EAtomicFileError.
    static void SaveScript(const QString &FileName, const QString &Command);
    // The "Item order" entries.
    static QStringList ItemOrderEntries();

    TCommandLineChoices Choices() const;
    QString Command() const;

    void ControlChanged();
    void btnCopyCommandClick();
    void btnSaveToBatFileClick();

    QLineEdit *edtMethodListFile = nullptr, *edtPath = nullptr, *edtItemKask = nullptr, *edtRegexItemMask = nullptr;
    QLineEdit *edtFileContainingItems = nullptr, *edtDestinationFolder = nullptr, *edtOutputToLog = nullptr;
    QToolButton *btnMethodListFile = nullptr, *btnPath = nullptr, *btnFileContainingItems = nullptr;
    QToolButton *btnDestinationFolder = nullptr, *btnOutputToLog = nullptr;
    QComboBox *cbItemTypes = nullptr, *cbItemOrder = nullptr, *cbBatchMode = nullptr;
    QRadioButton *rbItemsFromPath = nullptr, *rbListOfItems = nullptr, *rbFileContainingItems = nullptr;
    QCheckBox *chkAlsoAddSubs = nullptr, *chkItemOrderReverse = nullptr;
    QLabel *lblPath = nullptr, *lblItemKask = nullptr, *lblRegexItemMask = nullptr, *lblItems = nullptr;
    QLabel *lblFileContainingItems = nullptr, *lblDestinationFolder = nullptr;
    QPlainTextEdit *edtItems = nullptr, *edtCommand = nullptr;
    QPushButton *btnCopyCommand = nullptr, *btnSaveToBatFile = nullptr, *btnClose = nullptr;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void PickFile(QLineEdit *Edit, const QString &Title, const QString &Suffix, const QString &Filter, bool Save);
    void PickFolder(QLineEdit *Edit);
};
