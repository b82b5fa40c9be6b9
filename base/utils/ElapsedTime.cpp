#include "base/utils/ElapsedTime.h"

#include <chrono>

namespace zantobase {

uint32_t GetElapsedMillis() {
    using namespace std::chrono;
    static const auto base = steady_clock::now();
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now() - base).count());
}

}  // namespace zantobase
