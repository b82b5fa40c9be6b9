#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/utils/JsonValue.h"

namespace zantobase {

/// Receives each complete top-level value of a parse.
class IParseCallback {
public:
    virtual ~IParseCallback() = default;
    virtual void OnParsed(CJsonValue value) = 0;
};

/// Keeps the last value that it was given.
class CSimpleParseCallback : public IParseCallback {
public:
    void OnParsed(CJsonValue value) override { m_value = std::move(value); }
    CJsonValue TakeValue() { return std::move(m_value); }

private:
    CJsonValue m_value;
};

/// JSON text to `CJsonValue`.
class CJsonReader {
public:
    /// Copying and freeing a tree recurse, so its depth is bounded.
    static constexpr size_t kMaxDepth = 512;

    /// The first complete value of the text; whatever follows it is ignored. Null for a malformed or
    /// truncated text, for one nested deeper than `kMaxDepth`, and for a bare number with nothing after it.
    /// Comments are skipped, strings must be UTF-8, and fractions are kept at single precision. Any thread.
    static CJsonValue Parse(std::string_view text);
    static CJsonValue Parse(const char* text, uint32_t length);

private:
    struct Callbacks;

    explicit CJsonReader(IParseCallback& callback) : m_callback(callback) {}
    void Push(CJsonValue value);
    void Pop();

    IParseCallback& m_callback;
    CJsonValue m_root;
    std::vector<CJsonValue*> m_open;  ///< the values still open, outermost first; they point into `m_root`
    std::string m_key;
};

}  // namespace zantobase
