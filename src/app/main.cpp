#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Vyn Software File Recovery"));
    window.setCentralWidget(new QLabel(QStringLiteral("Vyn Software File Recovery"), &window));
    window.resize(900, 600);
    window.show();
    return app.exec();
}
