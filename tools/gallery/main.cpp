// tarnvale-gallery [--png FILE] [DATA_FOLDER]: shows every widget of the toolkit in one window, or
// renders that window offscreen into FILE.
#include "foundation/constants.h"
#include "gallery/gallery.h"

#include <QApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // arguments() leaves out the options Qt itself consumed, such as -platform, and mid(1) drops
    // the program name.
    QStringList args = app.arguments().mid(1);
    QString png;
    if (const int at = args.indexOf("--png"); at >= 0 && at + 1 < args.size()) {
        png = args.at(at + 1);
        // Removing the flag together with its value leaves the data folder first on either side of
        // it: "--png a.png data" becomes "data".
        args.erase(args.begin() + at, args.begin() + at + 2);
    }
    const std::string data = args.isEmpty() ? std::string(TARNVALE_PROGRAM_DIR) : args.first().toStdString();
    tv::init_folders_at(data, data, tv::FolderLayout::DEVELOPMENT_RUN);
    if (tv::load_fonts() == 0)
        std::fprintf(stderr, "no fonts found under %s\n", tv::fonts_path().c_str());
    QFile sheet(QString::fromStdString(data) + "/ViewerGUI/GFX/style-sheet.txt");
    // A sheet that cannot be opened is skipped, and the window keeps the default style.
    if (sheet.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(sheet.readAll()));

    tv::gallery::GalleryWindow window;
    window.show();
    if (png.isEmpty())
        return app.exec();
    // No event loop runs on this path, so the pending show and layout events are handled here,
    // before the grab.
    app.processEvents();
    if (!window.grab().save(png)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(png));
        return 1;
    }
    return 0;
}
