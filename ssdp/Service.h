#pragma once

#include <map>
#include <string>

namespace ssdp {

using TextMap = std::map<std::string, std::string>;

/// One announced or found service. The fields are named after the keys under which they travel.
struct Service {
    std::string devicename;
    std::string deviceuuid;
    std::string servicehostip;  ///< ignored when publishing: each record names its sending address
    std::string servicehostport;
    std::string servicetype;
    std::string servicename;  ///< publishing, searching and answering go by this name
    TextMap txts;

    bool operator==(const Service&) const = default;
};

using ServiceMap = std::map<std::string, Service>;

}  // namespace ssdp
