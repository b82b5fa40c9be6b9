#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "ssdp/Service.h"

namespace ssdp {

/// Receivers take no longer record.
inline constexpr size_t kMaxRecordSize = 2048;

inline constexpr char kCmdPublish[] = "publish";
inline constexpr char kCmdSearch[] = "search";
inline constexpr char kStateAdd[] = "add";
inline constexpr char kStateRemove[] = "rmv";

/// One record of the protocol: "#begin", one "key=value" line for each field, one "txts_key=value"
/// line for each text pair, and "#end". A key keeps the first value that it is given.
///
/// Nothing is escaped: a pair that is empty on one side or holds a "=" does not arrive, white space
/// around keys and values is lost, and a line feed ends them.
class CSsdpMsg {
public:
    /// Announces or withdraws `service` as reachable at `hostIp`.
    static CSsdpMsg MakePublish(const Service& service, const std::string& state, const std::string& hostIp);
    /// Asks the publishers of `serviceName` to connect to `hostIp` and `hostPort`.
    static CSsdpMsg MakeSearch(const std::string& serviceName, const std::string& hostIp, unsigned hostPort);

    void SetField(const std::string& key, const std::string& value);
    /// False, with `value` as it was, when the record has no such field.
    bool GetField(const std::string& key, std::string& value) const;
    /// The field's value, or the empty text.
    std::string GetField(const std::string& key) const;
    std::string GetCmd() const { return GetField("cmd"); }
    std::string GetState() const { return GetField("state"); }

    void SetTxts(const TextMap& txts);
    /// Adds the text pairs to `txts`, where the keys already there keep their values.
    void GetTxts(TextMap& txts) const;

    /// The service that a publish record describes; what the record lacks is empty.
    Service ToService() const;

    std::string ToString() const;
    /// Adds the pairs of `text`, skipping lines that are none. False when `text` is not framed as a
    /// record. Safe for any bytes.
    bool Parse(std::string_view text);

private:
    TextMap m_txts;
    TextMap m_fields;
};

/// Finds the record in the bytes of a connection, dropping what comes before its start.
class CRecordCollector {
public:
    /// Takes the next byte. True when GetText() now ends like a record; it may still fail to parse,
    /// and collecting may then go on.
    bool Add(char byte);
    bool IsFull() const { return m_text.size() >= kMaxRecordSize; }
    const std::string& GetText() const { return m_text; }

private:
    std::string m_text;
};

}  // namespace ssdp
