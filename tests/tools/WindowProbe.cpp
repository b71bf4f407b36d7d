// A Qt program that shows one window without naming itself for the desktop, as Tessera's main
// does: the window-class test's contrast to the installed Tessera.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(240, 160);
    window.show();
    return application.exec();
}
