// The reference the app's start-up is measured against: the least a Qt Quick program
// does to show a window with one text, through QQmlApplicationEngine like the app.
#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(QByteArrayLiteral("import QtQuick\n"
                                      "Window { width: 390; height: 844; visible: true\n"
                                      "    Text { anchors.centerIn: parent; text: \"Lumivex\" } }\n"));
    if (engine.rootObjects().isEmpty())
        return 1;
    return QGuiApplication::exec();
}
