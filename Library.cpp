// What happens when the shared library is loaded. The two exports are defined by their facades.

#include "base/shares/ShareProtocols.h"

namespace {

// The file system cannot name the share protocols itself, since they are built on top of it.
const struct OnLoad {
    OnLoad() { zantofs::RegisterShareProtocols(); }
} g_onLoad;

}  // namespace
