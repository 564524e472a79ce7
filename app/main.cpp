/*
 * Shows an empty main window until it is closed.
 */
#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    // Must exist before any widget is built.
    QApplication app(argc, argv);
    QApplication::setApplicationName("Nimbrel");
    QMainWindow window;
    window.setWindowTitle("Nimbrel");
    window.resize(900, 600);
    window.show();
    return app.exec();
}
