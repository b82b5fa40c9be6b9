/*
 * Keeps one language string for the process behind a mutex; readers get a copy made under the
 * lock.
 */
#include "metadata/CurrentLanguage.h"

#include <mutex>

namespace {

std::mutex g_mutex;
std::string g_language;

}  // namespace

void SetCurrentLanguage(const std::string& language) {
    const std::lock_guard lock(g_mutex);
    g_language = language;
}

std::string GetCurrentLanguage() {
    const std::lock_guard lock(g_mutex);
    return g_language;
}
