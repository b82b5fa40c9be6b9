#pragma once

#include <tinyxml.h>

#include <string>

namespace zantobase {

/// A TinyXML document that is loaded from and saved to any path or URL that CFile serves, and that forgives
/// stray ampersands. One thread uses a document at a time.
class CTinyXmlWrapper : public TiXmlDocument {
public:
    /// Reads and parses a file. On failure Error() and ErrorDesc() say why.
    bool LoadFile(const std::string& path);

    /// Writes the document, indented by four blanks. True only when every byte was written; otherwise an
    /// earlier file on the local disk stays as it was.
    bool SaveFile(const std::string& path) const;

    /// TinyXML's parse, after FixEntities(). Gives the place in `text` behind the parsed part, or null.
    const char* Parse(const char* text, TiXmlParsingData* data = nullptr,
                      TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING) override;

    /// Turns every "&" that does not begin a predefined entity or a short character reference into "&amp;".
    static void FixEntities(std::string& text);
};

}  // namespace zantobase
