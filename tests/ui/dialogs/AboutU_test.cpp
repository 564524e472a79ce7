// Covers AboutU and FirstUseU: the version text, the links and the texts.

#include "core/StuffPaths.h"
#include "core/uConfig.h"
#include "ui/dialogs/AboutU.h"
#include "ui/dialogs/FirstUseU.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// gtest prints a QString through this in failure messages. It stands in the global namespace,
// where QString lives, because argument-dependent lookup would not find it in the unnamed one.
inline void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace {

// The second and third parts are padded to two digits and the first is not: 4.2.7 becomes 4.02.07.
// A portable build adds a "p".
TEST(About, TheVersionShowsFiveOfItsSevenDigits)
{
    struct TCase
    {
        const char *Version;
        bool Portable;
        const char *Text;
    };
    const TCase Cases[] = {
        {"4.13.0", false, "Nimbrel 4.13.00"},
        {"4.13.0", true, "Nimbrel 4.13.00p"},
        {"4.2.7", false, "Nimbrel 4.02.07"},
        {"5.10.12", false, "Nimbrel 5.10.12"},
    };
    for (const TCase &C : Cases)
        EXPECT_EQ(TAbout::ProgramNameText(C.Version, C.Portable), C.Text) << C.Version;
}

TEST(About, TheBoxNamesTheProgramAndItsLinks)
{
    QTemporaryDir Root;
    const QByteArray Old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", Root.filePath("config").toUtf8());
    ClearDataFolderCache();
    {
        TAbout D(nullptr);
        EXPECT_TRUE(D.lblProgramName->text().startsWith("Nimbrel "));
        EXPECT_TRUE(D.lblWebsiteLink->text().contains("<a "));
        EXPECT_TRUE(D.lblForumLink->text().contains("forum"));
        EXPECT_EQ(D.btnClose->text(), "Close");
        // click() runs its slots before it returns, so the result can be read although the dialog
        // was never shown.
        D.btnClose->click();
        EXPECT_EQ(D.result(), QDialog::Accepted);
    }
    TfrmFirstUse F(nullptr);
    EXPECT_EQ(F.windowTitle(), "First use");
    EXPECT_TRUE(F.lblHelpGettingStarted->text().contains("Help getting started"));
    EXPECT_TRUE(F.lblMessage->wordWrap());
    F.btnOK->click();
    EXPECT_EQ(F.result(), QDialog::Accepted);
    // Put back before Root deletes the folder that the variable points to.
    qputenv("XDG_CONFIG_HOME", Old);
    ClearDataFolderCache();
}

}  // namespace
