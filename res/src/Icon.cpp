// The main icon's images; drawn images are embedded at build time.
#include "Templates.h"

namespace res {

const IconResource& MainIcon()
{
    static const IconResource icon {IDR_MAINICON, {}};
    return icon;
}

} // namespace res
