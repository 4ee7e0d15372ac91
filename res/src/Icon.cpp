// The main icon: a note and its double, drawn at 48, 32 and 16 pixels and
// as a scalable image.
#include "IconImages.h"
#include "Templates.h"

namespace res {

const IconResource& MainIcon()
{
    static const IconResource icon {IDR_MAINICON, icon_images::kImages};
    return icon;
}

} // namespace res
