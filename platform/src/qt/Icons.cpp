#include "Icons.h"

#include <QPixmap>

namespace platform::qt {

QIcon ToQIcon(HICON icon)
{
    QIcon result;
    if (!icon)
        return result;
    for (const auto& image : icon->images) {
        QPixmap pixmap;
        // A scalable image needs an SVG reader, which may be absent: the
        // drawn sizes are enough then.
        if (pixmap.loadFromData(image.data(), static_cast<uint>(image.size())))
            result.addPixmap(pixmap);
    }
    return result;
}

} // namespace platform::qt
