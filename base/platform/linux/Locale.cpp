#include "base/platform/Locale.h"

#include <clocale>

namespace platform {

// For "C" the C library hands out a built-in object: that cannot fail, and there is nothing to free.
ScopedClassicLocale::ScopedClassicLocale() : m_previous(uselocale(newlocale(LC_ALL_MASK, "C", nullptr))) {}

ScopedClassicLocale::~ScopedClassicLocale() {
    uselocale(static_cast<locale_t>(m_previous));
}

}  // namespace platform
