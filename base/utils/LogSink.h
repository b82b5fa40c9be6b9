#pragma once

namespace zantobase {

/// An optional receiver of the messages of `CThread` and of the exception classes, which do not write to
/// the log themselves: they may be reporting a fault that struck inside it.
class ILogSink {
public:
    virtual ~ILogSink() = default;
    virtual void Write(int level, const char* text) = 0;

    /// Formats a message and hands it to `sink`; does nothing when `sink` is null.
    [[gnu::format(printf, 3, 4)]] static void Printf(ILogSink* sink, int level, const char* format, ...);
};

}  // namespace zantobase
