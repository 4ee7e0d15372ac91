/*
 * Declares the template and icon accessors that the lookup table calls.
 */
#pragma once

#include "platform/Font.h"
#include "res/Resource.h"

namespace res {
const DialogTemplate& MainDialog();
const DialogTemplate& AboutDialog();
const IconResource& MainIcon();
} // namespace res
