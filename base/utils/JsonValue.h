#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zantobase {

enum JsonValueType : int32_t {
    TypeInteger,
    TypeUnsigned,
    TypeBoolean,
    TypeString,
    TypeWideString,
    TypeDouble,
    TypeArray,
    TypeObject,
    TypeNull,
    TypeConstNull,
};

/// A dynamic value: the tree behind every JSON text. Copies are deep; one thread uses a value at a time.
///
/// Nothing here fails. A lookup that misses gives the read-only null `ConstNull`, so chains of lookups are
/// safe, and a write that does not fit the value's type is dropped. Beware that a *copy* of a read-only
/// null is read-only too, and ignores every later assignment.
class CJsonValue {
public:
    using Array = std::vector<CJsonValue>;
    using Object = std::map<std::string, CJsonValue, std::less<>>;

    static CJsonValue ConstNull;

    constexpr CJsonValue() = default;
    /// The empty or zero value of that type.
    CJsonValue(JsonValueType type);
    template <std::signed_integral T>
    CJsonValue(T value) : m_value(static_cast<int64_t>(value)) {}
    template <std::unsigned_integral T>
    CJsonValue(T value) : m_value(static_cast<uint64_t>(value)) {}
    CJsonValue(bool value) : m_value(value) {}
    CJsonValue(double value) : m_value(value) {}
    /// A null pointer gives the empty string.
    CJsonValue(const char* text) : m_value(std::string(text != nullptr ? text : "")) {}
    CJsonValue(const char* text, size_t length) : m_value(std::string(text, length)) {}
    CJsonValue(std::string text) : m_value(std::move(text)) {}
    CJsonValue(std::u16string text) : m_value(std::move(text)) {}

    CJsonValue(const CJsonValue& other);
    CJsonValue(CJsonValue&& other) noexcept;
    ~CJsonValue();

    /// Ignored on a read-only null. `other` may be this value or a part of it.
    CJsonValue& operator=(const CJsonValue& other);
    CJsonValue& operator=(CJsonValue&& other) noexcept;

    JsonValueType Type() const { return static_cast<JsonValueType>(m_value.index()); }
    bool IsNull() const { return Type() == TypeNull || Type() == TypeConstNull; }
    bool IsArray() const { return Type() == TypeArray; }
    bool IsObject() const { return Type() == TypeObject; }
    bool IsString() const { return Type() == TypeString; }

    /// Numbers convert (a double is truncated, and saturates), a text gives its leading decimal number;
    /// everything else, booleans included, gives 0.
    int64_t AsInteger() const;
    uint64_t AsUnsignedInteger() const;
    /// The low 32 bits of `AsInteger`.
    int32_t AsInt32() const { return static_cast<int32_t>(AsInteger()); }
    /// Numbers, and texts that are a number as a whole; otherwise `fallback`.
    float AsFloat(float fallback = 0) const;
    /// A double unchanged; otherwise like `AsFloat`.
    double AsDouble() const;
    /// False for zero, "", "0", "false", containers and null.
    bool AsBoolean() const;
    /// Narrow texts, numbers and booleans; otherwise `fallback`.
    std::string AsString(std::string_view fallback = {}) const;

    /// The length of a text or the number of elements or members; otherwise 0.
    uint32_t Size() const;

    /// The member, inserted as null when missing. A null value first becomes an object.
    CJsonValue& operator[](std::string_view key);
    const CJsonValue& operator[](std::string_view key) const;
    /// The element; valid until the array grows.
    CJsonValue& operator[](uint32_t index);
    const CJsonValue& operator[](uint32_t index) const;

    /// The elements in order; none when this is not an array.
    const Array& Elements() const;
    /// The members in key order; none when this is not an object.
    const Object& Members() const;

    /// Adds an element to an array. A null value first becomes an array.
    void Append(CJsonValue value);
    /// Empties a text or container and keeps its type.
    void Clear();
    /// Makes this value null and returns its former type. `ConstNull` itself stays as it is.
    JsonValueType Release();

private:
    struct Null {};
    struct ReadOnlyNull {};
    // In the order of JsonValueType. The map is boxed: it cannot be instantiated for an incomplete type.
    using Storage = std::variant<int64_t, uint64_t, bool, std::string, std::u16string, double, Array,
                                 std::unique_ptr<Object>, Null, ReadOnlyNull>;

    constexpr explicit CJsonValue(ReadOnlyNull tag) : m_value(tag) {}

    Storage m_value{Null{}};
};

}  // namespace zantobase
