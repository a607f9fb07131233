// The bare web engine, for the benchmark to compare the game against: one
// frameless window with one web view that opens the given pages one after
// another on left clicks (see EngineWindow).
//
//   bench-engine [--geometry WxH+X+Y] [--colour #RRGGBB] PAGE...
//
// By default the window is the game's question page area, centred on the
// screen, and shows #3060c0 until the first click.

#include "enginewindow.h"
#include "QuestionPageArea.h"
#include "WebEngine.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScreen>

int main(int argc, char *argv[])
{
    PrepareBareWebEngine();

    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption geometryOption(QStringLiteral("geometry"), QStringLiteral("Window geometry, WxH+X+Y."),
                                            QStringLiteral("geometry"));
    const QCommandLineOption colourOption(QStringLiteral("colour"),
                                          QStringLiteral("Colour shown before the first page."),
                                          QStringLiteral("colour"), QStringLiteral("#3060c0"));
    parser.addOption(geometryOption);
    parser.addOption(colourOption);
    parser.addPositionalArgument(QStringLiteral("pages"), QStringLiteral("Pages to open, one for each left click."),
                                 QStringLiteral("PAGE..."));
    parser.process(app);

    const QColor colour(parser.value(colourOption));
    if (!colour.isValid()) {
        qCritical("bench-engine: bad colour");
        return 2;
    }

    QRect geometry(0, 0, game::QuestionPageArea.width, game::QuestionPageArea.height);
    geometry.moveCenter(app.primaryScreen()->geometry().center());
    if (parser.isSet(geometryOption)) {
        static const QRegularExpression pattern(QStringLiteral(R"(^(\d+)x(\d+)\+(\d+)\+(\d+)$)"));
        const auto match = pattern.match(parser.value(geometryOption));
        if (!match.hasMatch()) {
            qCritical("bench-engine: bad geometry, want WxH+X+Y");
            return 2;
        }
        geometry = QRect(match.captured(3).toInt(), match.captured(4).toInt(),
                         match.captured(1).toInt(), match.captured(2).toInt());
    }

    QStringList pages;
    for (const QString &page : parser.positionalArguments())
        pages.append(QFileInfo(page).absoluteFilePath());

    EngineWindow window(pages, colour);
    window.setGeometry(geometry);
    window.show();
    return app.exec();
}
