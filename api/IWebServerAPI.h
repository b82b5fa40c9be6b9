#pragma once

#include <cstdint>

/// The host's part of the commands "GetServerStatus", "GetHelUserInfo", "RegisterMobile" and "HelHeartbeat".
///
/// It receives the whole JSON-RPC request as compact JSON, valid during the call. It stores its JSON answer
/// with `IWebServerAPI::AddWorkItem` and returns the id that gave, or -1 for no answer.
///
/// It runs on the server's worker threads, up to five calls at a time. Of the web server's operations it
/// may call only `AddWorkItem` and `ClearMessages`. If it throws, that worker is lost until the next `Start`.
using WebServerRequestCallback = int (*)(const char* requestJson);

/// The web server for mobile apps: JSON-RPC over HTTP or binary frames, announced on the local network.
/// It has no authentication. The commands are described in docs/protocols.md.
///
/// Texts are NUL-terminated UTF-8 and are copied. Any thread may call any operation. No operation throws.
/// The order of the operations is part of the binary interface.
class IWebServerAPI {
public:
    /// With both `logDir` and `logName` it opens the process's log "<logDir>/<yyyymmdd>-<logName>.log"
    /// (unless one is open), and only then it also takes `pushCertFile`: one PEM file with the push client's
    /// certificate and key. False only when `appPath` is null.
    virtual bool Init(const char* appPath, const char* logDir, const char* logName,
                      const char* pushCertFile) = 0;

    /// Does nothing and gives false.
    virtual bool Reserved() = 0;

    /// Listens on all interfaces, on the first free port from `*port` upward (0: any free port), stores that
    /// port in `*port` and announces the service; this takes about a quarter of a second. A running server
    /// is stopped first. `callback` may be null. False for any other null argument or a negative port, which
    /// change nothing, and when no port can be had, which leaves the server stopped.
    virtual bool Start(const char* deviceName, const char* version, int32_t* port,
                       WebServerRequestCallback callback) = 0;

    /// Withdraws the announcement and waits for the server's threads, so for running callbacks too.
    /// Messages and device tokens are kept for the next `Start`. Call it before unloading. Always true.
    virtual bool Stop() = 0;

    /// Stores a message that each polling client receives once, and queues a push notification for the iOS
    /// devices that have logged in. Posting the same text again delivers it again. Null does nothing.
    virtual void PostMessage(const char* text) = 0;

    /// Drops the stored messages.
    virtual void ClearMessages() = 0;

    /// Stores a copy of the callback's answer and gives its id; -1 when `data` is null or `length` is 0.
    virtual int AddWorkItem(const char* data, uint32_t length) = 0;

    virtual ~IWebServerAPI() = default;
};

/// The process's one web server; never null. It belongs to the library: do not delete it.
extern "C" __attribute__((visibility("default"))) IWebServerAPI* GetWebServerApiInstance();
