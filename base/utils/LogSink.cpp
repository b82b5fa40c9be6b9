/*
 * Formats the message into a string before the sink sees it, so a sink's Write needs no variable
 * arguments.
 */
#include "base/utils/LogSink.h"

#include "base/utils/StringUtils.h"

namespace zantobase {

void ILogSink::Printf(ILogSink* sink, int level, const char* format, ...) {
    if (sink == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    const std::string text = StringUtils::FormatV(format, args);
    va_end(args);
    sink->Write(level, text.c_str());
}

}  // namespace zantobase
