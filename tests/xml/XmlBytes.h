// Test helper of the TXml tests: XML text as the byte vectors TXml reads and writes, and back.
#pragma once

#include "xml/TXml.h"

#include <string>

inline TXmlBytes Bytes(const std::string& text)
{
    return TXmlBytes(text.begin(), text.end());
}

inline std::string Str(const TXmlBytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}
