// qorvcm: the file managers' "Add to Nimbrel" runs this with the selected
// paths as arguments; it hands them to the running window or starts the
// program. Failures are printed and, when a display is there, shown.

#include "core/QorvContextMenuHandler.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <cstdio>

namespace {

bool CanShowWindows()
{
    if (!qEnvironmentVariableIsEmpty("NIMBREL_NO_DIALOGS"))
        return false;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char **argv)
{
    QStringList Paths;
    for (int I = 1; I < argc; ++I)
        Paths << QFile::decodeName(argv[I]);
    TQorvContextMenuHandler Handler;
    const auto Result = Handler.Invoke(Paths);
    if (Result == TQorvContextMenuHandler::Sent)
        return 0;
    QString Text = TQorvContextMenuHandler::ResultText(Result);
    std::fprintf(stderr, "qorvcm: %s\n",
        QString(Text).replace(QLatin1Char('\r'), QLatin1String(": ")).toLocal8Bit().constData());
    if (CanShowWindows()) {
        QApplication App(argc, argv);
        QMessageBox::critical(nullptr, QStringLiteral("Nimbrel"), Text.replace(QLatin1Char('\r'), QLatin1Char('\n')));
    }
    return Result == TQorvContextMenuHandler::BadPath ? 2 : 1;
}
