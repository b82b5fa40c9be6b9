// The functions of StringUtils that look at the characters of a media title.

#include <algorithm>
#include <bit>

#include "base/utils/StringUtils.h"

namespace zantobase::StringUtils {
namespace {

int LeadingOnes(char byte) {
    return std::countl_one(static_cast<unsigned char>(byte));
}

/// The length of the UTF-8 character that `text` begins with; 0 when it is broken.
size_t CharacterLength(std::string_view text) {
    const size_t length = LeadingOnes(text[0]);
    if (length == 0) {
        return 1;
    }
    const bool whole = length >= 2 && length <= 6 && length <= text.size() &&
                       std::all_of(text.begin() + 1, text.begin() + length,
                                   [](char byte) { return LeadingOnes(byte) == 1; });
    return whole ? length : 0;
}

/// The length of the Latin letter that `text` begins with, accented ones included; 0 when it is no letter.
size_t LetterLength(std::string_view text) {
    if (text.empty() || IsAlpha(text[0])) {
        return text.empty() ? 0 : 1;
    }
    if (CharacterLength(text) != 2) {
        return 0;
    }
    const char32_t letter = (text[0] & 0x1F) << 6 | (text[1] & 0x3F);
    return letter >= U'À' && letter <= U'ʯ' && letter != U'×' && letter != U'÷' ? 2 : 0;
}

/// The length of the run of digits, the word or the single other byte that `text` begins with.
size_t TokenLength(std::string_view text) {
    if (IsDigit(text[0])) {
        return std::find_if_not(text.begin(), text.end(), IsDigit) - text.begin();
    }
    size_t length = 0;
    while (const size_t letter = LetterLength(text.substr(length))) {
        length += letter;
    }
    return std::max<size_t>(length, 1);
}

}  // namespace

std::vector<std::string> SplitUtf8Chars(std::string_view text) {
    std::vector<std::string> characters;
    while (const size_t length = text.empty() ? 0 : CharacterLength(text)) {
        characters.emplace_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return characters;
}

bool SplitLatinAndNative(std::string_view title, std::string& native, std::string& latin) {
    std::string text(title);
    Replace(text, "：", " ");

    std::string* current = nullptr;
    std::string leadingDigits;
    int scriptChanges = 0;
    for (const std::string& character : SplitUtf8Chars(text)) {
        if (character.size() > 1 || IsAlpha(character[0])) {
            std::string* part = character.size() > 1 ? &native : &latin;
            if (current == nullptr) {
                part->insert(0, leadingDigits);
            } else if (current != part) {
                ++scriptChanges;
            }
            current = part;
            *current += character;
        } else if (IsDigit(character[0])) {
            (current != nullptr ? *current : leadingDigits) += character;
        } else {
            (current != nullptr ? *current : latin) += ' ';
        }
    }
    return scriptChanges < 2;
}

int FindWordFolder(std::string_view text) {
    for (size_t position = 0; position < text.size(); position += TokenLength(text.substr(position))) {
        if (StartsWithNoCase(text.substr(position), "folder")) {
            return static_cast<int>(position);
        }
    }
    return -1;
}

}  // namespace zantobase::StringUtils
