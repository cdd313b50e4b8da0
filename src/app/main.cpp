#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vantora"));
    QTextStream(stdout) << "Vantora " << QStringLiteral(VANTORA_VERSION) << '\n';
    return 0;
}
