#pragma once

#include <memory>
#include <string>

#include "ssdp/Service.h"

namespace ssdp {

/// A server announces services and answers searches; a client searches and listens.
enum class Mode { Server = 0, Client = 1 };

/// Hears of the services that match a client's last search. Called on the engine's threads, two at
/// a time at most, with no lock held. It may call every operation of the engine but Start and Stop.
class ISsdpEvent {
public:
    virtual void OnServiceAdded(const Service& service) = 0;
    virtual void OnServiceRemoved(const Service& service) = 0;

protected:
    ~ISsdpEvent() = default;
};

/// A discovery engine. One thread at a time calls SetEventHandler, Start and Stop; any thread may
/// call the rest. Published and found services, the last search and the sink survive a Stop.
class ISsdp {
public:
    /// Opens "ssdp.log" in `folder` for all engines of the process, unless it is open already, and
    /// sets the lowest level written (0 debug to 7 none). False when the file is not open.
    virtual bool InitLog(const std::string& folder, int level) = 0;

    /// Publishes `service` from the next announcement or search on. A name that is published already
    /// keeps its record. Always true.
    virtual bool Add(const Service& service) = 0;

    /// Stops publishing a service, without telling the network. Always true.
    virtual bool Rmv(const std::string& serviceName) = 0;

    /// Replaces the sink. Only while the engine is stopped.
    virtual void SetEventHandler(std::shared_ptr<ISsdpEvent> handler) = 0;

    virtual bool IsStarted() const = 0;

    /// Starts the engine, after stopping it if it runs. A server announces its services first, which
    /// takes a fifth of a second. Sockets that cannot be had yet are tried again in the background,
    /// so only an unknown mode or a lack of threads gives false.
    virtual bool Start(Mode mode) = 0;

    /// Withdraws a server's services, waits for every thread, and closes the sockets. The caller
    /// must hold no lock that the sink takes.
    virtual void Stop() = 0;

    /// Forgets the services found so far and asks the network for `serviceName`. With "all", the
    /// sink hears of every announcement. False, and nothing changes, for an empty name.
    virtual bool Search(const std::string& serviceName) = 0;

    /// Replaces `services` by those heard of since the last search, each under the key
    /// "<address>:<port>\n<name>", and returns their number.
    virtual int GetSearchedServices(ServiceMap& services) const = 0;

protected:
    ~ISsdp() = default;
};

}  // namespace ssdp
