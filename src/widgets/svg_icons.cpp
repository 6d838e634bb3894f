#include "widgets/svg_icons.h"

#include "foundation/constants.h"

#include <QFileInfo>
#include <QSvgRenderer>

namespace tv {

namespace {

QStringList& failed()
{
    static QStringList paths;
    return paths;
}

} // namespace

QString gfx_path(const QString& relative)
{
    return QString::fromStdString(basedir()) + QStringLiteral("/ViewerGUI/GFX/") + relative;
}

QSvgRenderer* load_svg(const QString& path, QObject* owner)
{
    auto* renderer = new QSvgRenderer(owner);
    // QSvgRenderer warns about missing files on its own; test first so a missing icon stays quiet.
    if (!QFileInfo(path).isFile() || !renderer->load(path) || !renderer->isValid()) {
        if (!failed().contains(path))
            failed().append(path);
    }
    return renderer;
}

QStringList failed_svg_loads()
{
    return failed();
}

void clear_failed_svg_loads()
{
    failed().clear();
}

} // namespace tv
