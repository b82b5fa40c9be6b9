#include "base/utils/JsonValue.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "base/platform/Locale.h"
#include "base/utils/StringUtils.h"

namespace zantobase {
namespace {

[[gnu::init_priority(101)]] const CJsonValue::Array kNoElements;
[[gnu::init_priority(101)]] const CJsonValue::Object kNoMembers;

/// Enough of a wide text to read a number or a keyword from.
std::string ToAscii(const std::u16string& wide) {
    std::string text(wide.size(), '\0');
    std::transform(wide.begin(), wide.end(), text.begin(),
                   [](char16_t unit) { return unit < 0x80 ? static_cast<char>(unit) : '?'; });
    return text;
}

template <typename Integer>
Integer Saturate(double value) {
    using Limits = std::numeric_limits<Integer>;
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= static_cast<double>(Limits::max())) {
        return Limits::max();
    }
    return value <= static_cast<double>(Limits::min()) ? Limits::min() : static_cast<Integer>(value);
}

float ParseFloat(std::string text, float fallback) {
    if (const size_t last = text.find_last_not_of(" \n\r\t"); last != std::string::npos) {
        text.resize(last + 1);
    }
    const platform::ScopedClassicLocale classic;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() ? static_cast<float>(value) : fallback;
}

bool IsTrueText(const std::string& text) {
    return !text.empty() && text != "0" && text != "false";
}

}  // namespace

constinit CJsonValue CJsonValue::ConstNull{ReadOnlyNull{}};

CJsonValue::CJsonValue(JsonValueType type) {
    // clang-format off
    switch (type) {
        case TypeInteger:    m_value.emplace<TypeInteger>(); break;
        case TypeUnsigned:   m_value.emplace<TypeUnsigned>(); break;
        case TypeBoolean:    m_value.emplace<TypeBoolean>(); break;
        case TypeString:     m_value.emplace<TypeString>(); break;
        case TypeWideString: m_value.emplace<TypeWideString>(); break;
        case TypeDouble:     m_value.emplace<TypeDouble>(); break;
        case TypeArray:      m_value.emplace<TypeArray>(); break;
        case TypeObject:     m_value = std::make_unique<Object>(); break;
        case TypeNull:       break;
        case TypeConstNull:  m_value.emplace<TypeConstNull>(); break;
    }
    // clang-format on
}

CJsonValue::CJsonValue(const CJsonValue& other) {
    std::visit(
        [this]<typename T>(const T& value) {
            if constexpr (std::is_same_v<T, std::unique_ptr<Object>>) {
                m_value = std::make_unique<Object>(*value);
            } else {
                m_value.emplace<T>(value);
            }
        },
        other.m_value);
}

CJsonValue::CJsonValue(CJsonValue&& other) noexcept : m_value(std::move(other.m_value)) {
    // A read-only null is only read: `other` may be the shared one.
    if (other.Type() != TypeConstNull) {
        other.m_value = Null{};
    }
}

CJsonValue::~CJsonValue() = default;

CJsonValue& CJsonValue::operator=(const CJsonValue& other) {
    return *this = CJsonValue(other);
}

CJsonValue& CJsonValue::operator=(CJsonValue&& other) noexcept {
    if (Type() != TypeConstNull) {
        // `other` may live inside this value, so it is taken out before the old content goes.
        CJsonValue taken(std::move(other));
        m_value = std::move(taken.m_value);
    }
    return *this;
}

int64_t CJsonValue::AsInteger() const {
    switch (Type()) {
        case TypeInteger:
            return std::get<TypeInteger>(m_value);
        case TypeUnsigned:
            return static_cast<int64_t>(std::get<TypeUnsigned>(m_value));
        case TypeString:
            return StringUtils::ParseLeadingNumber<int64_t>(std::get<TypeString>(m_value)).value_or(0);
        case TypeWideString:
            return CJsonValue(ToAscii(std::get<TypeWideString>(m_value))).AsInteger();
        case TypeDouble:
            return Saturate<int64_t>(std::get<TypeDouble>(m_value));
        default:
            return 0;
    }
}

uint64_t CJsonValue::AsUnsignedInteger() const {
    // Only texts and doubles reach beyond the signed range; a negative number wraps.
    if (Type() == TypeWideString) {
        return CJsonValue(ToAscii(std::get<TypeWideString>(m_value))).AsUnsignedInteger();
    }
    const auto wrapped = static_cast<uint64_t>(AsInteger());
    if (const auto* text = std::get_if<TypeString>(&m_value)) {
        return StringUtils::ParseLeadingNumber<uint64_t>(*text).value_or(wrapped);
    }
    const auto* number = std::get_if<TypeDouble>(&m_value);
    return number != nullptr && *number > 0 ? Saturate<uint64_t>(*number) : wrapped;
}

float CJsonValue::AsFloat(float fallback) const {
    switch (Type()) {
        case TypeInteger:
            return static_cast<float>(std::get<TypeInteger>(m_value));
        case TypeUnsigned:
            return static_cast<float>(std::get<TypeUnsigned>(m_value));
        case TypeString:
            return ParseFloat(std::get<TypeString>(m_value), fallback);
        case TypeWideString:
            return ParseFloat(ToAscii(std::get<TypeWideString>(m_value)), fallback);
        case TypeDouble:
            return static_cast<float>(std::get<TypeDouble>(m_value));
        default:
            return fallback;
    }
}

double CJsonValue::AsDouble() const {
    return Type() == TypeDouble ? std::get<TypeDouble>(m_value) : AsFloat();
}

bool CJsonValue::AsBoolean() const {
    switch (Type()) {
        case TypeBoolean:
            return std::get<TypeBoolean>(m_value);
        case TypeString:
            return IsTrueText(std::get<TypeString>(m_value));
        case TypeWideString:
            return IsTrueText(ToAscii(std::get<TypeWideString>(m_value)));
        case TypeDouble:
            return std::get<TypeDouble>(m_value) != 0.0;
        default:
            return AsInteger() != 0;
    }
}

std::string CJsonValue::AsString(std::string_view fallback) const {
    switch (Type()) {
        case TypeInteger:
            return std::to_string(std::get<TypeInteger>(m_value));
        case TypeUnsigned:
            return std::to_string(std::get<TypeUnsigned>(m_value));
        case TypeBoolean:
            return std::get<TypeBoolean>(m_value) ? "true" : "false";
        case TypeString:
            return std::get<TypeString>(m_value);
        case TypeDouble:
            return StringUtils::Format("%g", std::get<TypeDouble>(m_value));
        default:
            return std::string(fallback);
    }
}

uint32_t CJsonValue::Size() const {
    switch (Type()) {
        case TypeString:
            return std::get<TypeString>(m_value).size();
        case TypeWideString:
            return std::get<TypeWideString>(m_value).size();
        case TypeArray:
            return Elements().size();
        case TypeObject:
            return Members().size();
        default:
            return 0;
    }
}

CJsonValue& CJsonValue::operator[](std::string_view key) {
    if (Type() == TypeNull) {
        m_value = std::make_unique<Object>();
    }
    if (!IsObject()) {
        return ConstNull;
    }
    return std::get<TypeObject>(m_value)->try_emplace(std::string(key)).first->second;
}

const CJsonValue& CJsonValue::operator[](std::string_view key) const {
    const auto found = Members().find(key);
    return found != Members().end() ? found->second : ConstNull;
}

CJsonValue& CJsonValue::operator[](uint32_t index) {
    return index < Elements().size() ? std::get<TypeArray>(m_value)[index] : ConstNull;
}

const CJsonValue& CJsonValue::operator[](uint32_t index) const {
    return index < Elements().size() ? Elements()[index] : ConstNull;
}

const CJsonValue::Array& CJsonValue::Elements() const {
    return IsArray() ? std::get<TypeArray>(m_value) : kNoElements;
}

const CJsonValue::Object& CJsonValue::Members() const {
    return IsObject() ? *std::get<TypeObject>(m_value) : kNoMembers;
}

void CJsonValue::Append(CJsonValue value) {
    if (Type() == TypeNull) {
        m_value.emplace<TypeArray>();
    }
    if (IsArray()) {
        std::get<TypeArray>(m_value).push_back(std::move(value));
    }
}

void CJsonValue::Clear() {
    if (Size() > 0) {
        *this = CJsonValue(Type());
    }
}

JsonValueType CJsonValue::Release() {
    const JsonValueType former = Type();
    if (this != &ConstNull) {
        m_value = Null{};
    }
    return former;
}

}  // namespace zantobase
