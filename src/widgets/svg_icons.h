#pragma once

#include <QString>
#include <QStringList>

class QObject;
class QSvgRenderer;

namespace tv {

// Absolute path of a file under the program data folder's ViewerGUI/GFX/.
QString gfx_path(const QString& relative);

// A renderer for the SVG file. A missing or unreadable file gives an empty renderer, which draws
// nothing; its path is remembered so a check can list every icon that failed to load.
QSvgRenderer* load_svg(const QString& path, QObject* owner);
QStringList failed_svg_loads();
void clear_failed_svg_loads();

} // namespace tv
