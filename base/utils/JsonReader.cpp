#include "base/utils/JsonReader.h"

#include <yajl/yajl_parse.h>

#include <exception>
#include <memory>

#include "base/platform/Locale.h"

namespace zantobase {

/// The parser's events. Each returns 0 to stop the parse.
struct CJsonReader::Callbacks {
    /// An exception must not unwind through the parser's C frames; running out of memory fails the parse.
    template <typename Step>
    static int Run(void* context, Step step) {
        try {
            step(*static_cast<CJsonReader*>(context));
            return 1;
        } catch (const std::exception&) {
            return 0;
        }
    }

    template <typename... Arguments>
    static int Scalar(void* context, Arguments... arguments) {
        return Run(context, [&](CJsonReader& reader) {
            reader.Push(CJsonValue(arguments...));
            reader.Pop();
        });
    }

    static int Double(void* context, double value) { return Scalar(context, static_cast<float>(value)); }

    static int String(void* context, const unsigned char* text, size_t length) {
        return Scalar(context, reinterpret_cast<const char*>(text), length);
    }

    static int Key(void* context, const unsigned char* text, size_t length) {
        return Run(context, [&](CJsonReader& reader) {
            reader.m_key.assign(reinterpret_cast<const char*>(text), length);
        });
    }

    template <JsonValueType type>
    static int Open(void* context) {
        if (static_cast<CJsonReader*>(context)->m_open.size() >= kMaxDepth) {
            return 0;
        }
        return Run(context, [](CJsonReader& reader) { reader.Push(type); });
    }

    static int Close(void* context) {
        return Run(context, [](CJsonReader& reader) { reader.Pop(); });
    }

    static constexpr yajl_callbacks kTable{
        .yajl_null = [](void* context) { return Scalar(context, TypeNull); },
        .yajl_boolean = [](void* context, int value) { return Scalar(context, value != 0); },
        .yajl_integer = [](void* context, long long value) { return Scalar(context, value); },
        .yajl_double = Double,
        .yajl_number = nullptr,
        .yajl_string = String,
        .yajl_start_map = Open<TypeObject>,
        .yajl_map_key = Key,
        .yajl_end_map = Close,
        .yajl_start_array = Open<TypeArray>,
        .yajl_end_array = Close,
    };
};

CJsonValue CJsonReader::Parse(std::string_view text) {
    CSimpleParseCallback result;
    CJsonReader reader(result);
    const std::unique_ptr<yajl_handle_t, decltype(&yajl_free)> parser(
        yajl_alloc(&Callbacks::kTable, nullptr, &reader), yajl_free);
    yajl_config(parser.get(), yajl_allow_comments, 1);

    // The parser is never told that the text has ended, which is why a bare number stays unfinished.
    const platform::ScopedClassicLocale classic;
    yajl_parse(parser.get(), reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return result.TakeValue();
}

CJsonValue CJsonReader::Parse(const char* text, uint32_t length) {
    return Parse(std::string_view(text, length));
}

void CJsonReader::Push(CJsonValue value) {
    if (m_open.empty()) {
        m_open.push_back(&(m_root = std::move(value)));
        return;
    }
    CJsonValue& parent = *m_open.back();
    if (parent.IsObject()) {
        m_open.push_back(&(parent[m_key] = std::move(value)));
    } else {
        parent.Append(std::move(value));
        m_open.push_back(&parent[parent.Size() - 1]);
    }
}

void CJsonReader::Pop() {
    m_open.pop_back();
    if (m_open.empty()) {
        m_callback.OnParsed(std::move(m_root));
    }
}

}  // namespace zantobase
