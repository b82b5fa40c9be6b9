#include "base/filesystem/TinyXmlWrapper.h"

#include <string_view>

#include "base/filesystem/File.h"
#include "base/filesystem/HDFile.h"
#include "base/utils/Log.h"
#include "base/utils/RegExp.h"
#include "base/utils/SpecialPath.h"
#include "base/utils/StringUtils.h"

namespace zantobase {
namespace {

using zantofs::CFile;
using zantofs::CHDFile;

constexpr std::string_view kAmpersand = "&amp;";

bool BeginsWithStrayAmpersand(std::string_view text) {
    constexpr size_t kLongestReference = 8;
    static const CRegExpPattern kReference("^&(amp|lt|gt|quot|apos|#x[a-fA-F0-9]{1,4}|#[0-9]{1,5});.*", true);
    return text.starts_with('&') && CRegExp(kReference).Find(text.substr(0, kLongestReference)) < 0;
}

}  // namespace

bool CTinyXmlWrapper::LoadFile(const std::string& path) {
    CFile file;
    if (!file.Open(path)) {
        SetError(TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    std::string text;
    char piece[4096];
    while (const int64_t count = file.Read(piece, sizeof piece)) {
        text.append(piece, static_cast<size_t>(count));
    }

    Clear();
    Parse(text.c_str());
    if (Error()) {
        QMSLog::Log(kLogWarning,
                    "zantobase::CTinyXmlWrapper::LoadFile : can not load xml files for reason -- %s",
                    ErrorDesc());
    }
    return !Error();
}

bool CTinyXmlWrapper::SaveFile(const std::string& path) const {
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    printer.SetLineBreak("\n");
    Accept(&printer);
    const std::string& text = printer.Str();

    bool written = false;
    if (const CURL url(SpecialPath::Resolve(path)); CHDFile::IsLocal(url)) {
        const auto file = platform::OpenFile(CHDFile::GetLocalPath(url), platform::OpenMode::Replace);
        if (!file) {
            QMSLog::Log(kLogWarning, "open '%s' failed, %s", url.GetRedacted().c_str(),
                        GetLastErrorText().c_str());
            return false;
        }
        written = file->WriteAll(text) && file->Commit();
    } else {
        CFile file;
        if (!file.OpenForWrite(path, true)) {
            return false;
        }
        written = file.Write(text.data(), std::ssize(text)) == std::ssize(text);
    }
    if (!written) {
        QMSLog::Log(kLogWarning, "writing to file '%s' failed, %s", CURL::GetRedacted(path).c_str(),
                    GetLastErrorText().c_str());
    }
    return written;
}

const char* CTinyXmlWrapper::Parse(const char* text, TiXmlParsingData* data, TiXmlEncoding encoding) {
    std::string_view rest = StringUtils::OrEmpty(text);
    std::string fixed(rest);
    FixEntities(fixed);
    const char* const end = TiXmlDocument::Parse(fixed.c_str(), data, encoding);
    if (end == nullptr) {
        return nullptr;
    }
    // `end` points into the copy, which is about to go; find the same place in the caller's text.
    for (const char* at = fixed.c_str(); at < end; rest.remove_prefix(1)) {
        at += BeginsWithStrayAmpersand(rest) ? kAmpersand.size() : 1;
    }
    return rest.data();
}

void CTinyXmlWrapper::FixEntities(std::string& text) {
    std::string fixed;
    fixed.reserve(text.size());
    for (std::string_view rest = text; !rest.empty(); rest.remove_prefix(1)) {
        fixed += BeginsWithStrayAmpersand(rest) ? kAmpersand : rest.substr(0, 1);
    }
    text = std::move(fixed);
}

}  // namespace zantobase
